// What the settings store last read from its database, kept to answer the same lookups again while
// nothing has been written: the programs ask for the same few keys and values every second.
#pragma once

#include "services/Registry.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::host {

// The answers of the store's three primary-key lookups: a key's child by folded name, whether a key
// exists, a value by key and folded name. "Not there" is an answer and is kept too; a failed lookup
// has no answer and is never kept. Whoever keeps answers here also decides when they stop being true
// and clears them (SqliteRegistry: on every write it learns of).
//
// The answers take at most `budget` bytes, counted with the names and data they hold: an answer that
// would go past it clears the others first, and one that alone is larger is not kept.
class RegistryCache {
public:
    using KeyId = RegistryStore::KeyId;
    static constexpr std::size_t DefaultBudget = 1 << 20;

    explicit RegistryCache(std::size_t budget = DefaultBudget) : m_budget(budget) {}

    // Each finder gives the kept answer, or null when none is kept. For a child, an empty optional
    // means "no such child"; for a value, "no such value".
    const std::optional<KeyId>* child(KeyId parent, std::string_view lname) const;
    const bool* keyExists(KeyId key) const;
    const std::optional<RegValue>* value(KeyId key, std::string_view lname) const;

    void keepChild(KeyId parent, std::string_view lname, std::optional<KeyId> child);
    void keepKeyExists(KeyId key, bool exists);
    void keepValue(KeyId key, std::string_view lname, std::optional<RegValue> value);

    void clear();
    bool empty() const { return m_bytes == 0; }
    // The bytes counted against the budget.
    std::size_t bytes() const { return m_bytes; }

private:
    struct Name {
        KeyId key;
        std::string lname;
    };
    struct NameRef {
        KeyId key;
        std::string_view lname;
    };
    // Orders Names and looks them up by NameRef, without making a string for the lookup.
    struct Less {
        using is_transparent = void;
        template <class A, class B>
        bool operator()(const A& a, const B& b) const
        {
            return a.key != b.key ? a.key < b.key : std::string_view(a.lname) < std::string_view(b.lname);
        }
    };

    // Makes room for an answer of `bytes`; false when it cannot fit at all.
    bool makeRoom(std::size_t bytes);

    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::map<Name, std::optional<KeyId>, Less> m_children;
    std::map<KeyId, bool> m_keys;
    std::map<Name, std::optional<RegValue>, Less> m_values;
};

}  // namespace platform::host
