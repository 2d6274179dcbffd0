// The framework's component base: a component has an owner, and an owner frees the components it owns
// when it is freed itself (a form frees its timers, menus and icons).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vcl {

enum TOperation { opInsert, opRemove };

class TComponent {
public:
    explicit TComponent(TComponent* AOwner);
    virtual ~TComponent();
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    TComponent* Components(int index) const { return m_components.at(index); }

    std::string Name;

    // Called once the owner has made its components and set their properties (where reading a form
    // ends): a component applies what depends on its final property values.
    virtual void Loaded() {}

protected:
    // Told to each component of an owner when one of its components is removed (freed), before it
    // goes: a component that keeps a pointer to a sibling (a popup menu) clears it here. The base
    // passes the notice on to the components this one owns.
    virtual void Notification(TComponent* AComponent, TOperation Operation);

private:
    void insertComponent(TComponent* component);
    void removeComponent(TComponent* component);

    TComponent* m_owner = nullptr;
    std::vector<TComponent*> m_components;
};

// An object that a component owns and shows as a group of nested properties (a font, a set of
// figures): made and freed with its component, never owned on its own.
class TPersistent {
public:
    virtual ~TPersistent() = default;
};

// Event handlers are bound to a form's method: OnClick = [this](TComponent* s) { Button1Click(s); }.
using TNotifyEvent = std::function<void(TComponent* Sender)>;

}  // namespace vcl
