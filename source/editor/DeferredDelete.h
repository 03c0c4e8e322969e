#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Takes a component off screen now and deletes it once the message loop is idle: the caller
// may be one of its own event handlers, which must not see it freed underneath.
template <typename ComponentType>
void disposeLater (std::unique_ptr<ComponentType> component)
{
    if (component == nullptr)
        return;

    if (auto* parent = component->getParentComponent())
        parent->removeChildComponent (component.get());

    std::shared_ptr<ComponentType> owner (std::move (component));
    juce::MessageManager::callAsync ([owner] {});
}
