#include "vcl/Classes.h"

#include <algorithm>

namespace vcl {

TComponent::TComponent(TComponent* AOwner) : m_owner(AOwner)
{
    if (m_owner)
        m_owner->insertComponent(this);
}

TComponent::~TComponent()
{
    // Children are freed last-created first; each one unhooks itself from this list as it goes.
    while (!m_components.empty())
        delete m_components.back();
    if (m_owner)
        m_owner->removeComponent(this);
}

void TComponent::insertComponent(TComponent* component) { m_components.push_back(component); }

void TComponent::removeComponent(TComponent* component)
{
    Notification(component, opRemove);
    m_components.erase(std::remove(m_components.begin(), m_components.end(), component), m_components.end());
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    // By index: a component may leave the list while it is told.
    for (std::size_t i = 0; i < m_components.size(); ++i)
        m_components[i]->Notification(AComponent, Operation);
}

}  // namespace vcl
