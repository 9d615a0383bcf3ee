/*
 * Searches a component tree by recursion, picking out types with dynamic_cast. One walker holds
 * the traversal and the early stop; the public functions differ in the visitor they pass.
 */
#include "gui/editor/EditorTreeWalks.h"

namespace
{
// Stops when the visitor returns true.
bool editorWalkDescendants(juce::Component& root, const std::function<bool(juce::Component&)>& visit)
{
    // With children A (holding B) and C, the order is A, B, C; a true at B unwinds every level and
    // C is not visited. The child list is iterated in place, so a visitor must not add or remove
    // children in it.
    for (auto* child : root.getChildren())
        if (visit(*child) || editorWalkDescendants(*child, visit))
            return true;
    return false;
}
} // namespace

void forEachGuiBaseChild(juce::Component& root, const std::function<void(Zorvan_GUI_Base*)>& function)
{
    editorWalkDescendants(root,
                          [&](juce::Component& c)
                          {
                              if (auto* base = dynamic_cast<Zorvan_GUI_Base*>(&c))
                                  function(base);
                              // Returning false keeps the walk going, so matches nested inside
                              // other matches are reached too.
                              return false;
                          });
}

void forEachSliderChild(juce::Component& root, const std::function<void(TKJuce_Slider*)>& function)
{
    editorWalkDescendants(root,
                          [&](juce::Component& c)
                          {
                              if (auto* slider = dynamic_cast<TKJuce_Slider*>(&c))
                                  function(slider);
                              return false;
                          });
}

TKJuce_Slider* findSliderChild(juce::Component& root, const std::function<bool(TKJuce_Slider*)>& predicate)
{
    TKJuce_Slider* found = nullptr;
    editorWalkDescendants(root,
                          [&](juce::Component& c)
                          {
                              auto* slider = dynamic_cast<TKJuce_Slider*>(&c);
                              if (slider != nullptr && predicate(slider))
                                  found = slider;
                              // Ends the walk at the first match, so the predicate is not called
                              // again; with no match the result stays null.
                              return found != nullptr;
                          });
    return found;
}
