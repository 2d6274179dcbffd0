// The kept answers of the settings store's lookups.
#include "host/RegistryCache.h"

namespace platform::host {

namespace {

// What one kept answer costs beyond its names and data: a tree node with its key and answer. An
// estimate that errs on the large side; the budget is a bound on growth, not an exact figure.
constexpr std::size_t EntryCost = 128;

}  // namespace

const std::optional<RegistryCache::KeyId>* RegistryCache::child(KeyId parent, std::string_view lname) const
{
    const auto it = m_children.find(NameRef{parent, lname});
    return it == m_children.end() ? nullptr : &it->second;
}

const bool* RegistryCache::keyExists(KeyId key) const
{
    const auto it = m_keys.find(key);
    return it == m_keys.end() ? nullptr : &it->second;
}

const std::optional<RegValue>* RegistryCache::value(KeyId key, std::string_view lname) const
{
    const auto it = m_values.find(NameRef{key, lname});
    return it == m_values.end() ? nullptr : &it->second;
}

bool RegistryCache::makeRoom(std::size_t bytes)
{
    if (bytes > m_budget)
        return false;
    if (m_bytes + bytes > m_budget)
        clear();
    m_bytes += bytes;
    return true;
}

void RegistryCache::keepChild(KeyId parent, std::string_view lname, std::optional<KeyId> child)
{
    if (m_children.count(NameRef{parent, lname}) || !makeRoom(EntryCost + lname.size()))
        return;
    m_children.emplace(Name{parent, std::string(lname)}, child);
}

void RegistryCache::keepKeyExists(KeyId key, bool exists)
{
    if (m_keys.count(key) || !makeRoom(EntryCost))
        return;
    m_keys.emplace(key, exists);
}

void RegistryCache::keepValue(KeyId key, std::string_view lname, std::optional<RegValue> value)
{
    const std::size_t bytes =
        EntryCost + lname.size() + (value ? value->name.size() + value->data.size() : std::size_t{0});
    if (m_values.count(NameRef{key, lname}) || !makeRoom(bytes))
        return;
    m_values.emplace(Name{key, std::string(lname)}, std::move(value));
}

void RegistryCache::clear()
{
    m_children.clear();
    m_keys.clear();
    m_values.clear();
    m_bytes = 0;
}

}  // namespace platform::host
