#include "TestDisplay.h"
#include "TestHelpers.h"
#include "gui/editor/EditorFixture.h"
#include "gui/foundation/FakeMouse.h"
#include "gui/foundation/TKJuce_ChoiceDisplay.h"
#include "gui/foundation/Zorvan_Macro_Display.h"
#include "parameters/TK_MacroProcessorParameter.h"

#include <gtest/gtest.h>

namespace
{
template <typename Type> Type* firstDescendantOfType(juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<Type*>(child))
            return found;
        if (auto* found = firstDescendantOfType<Type>(*child))
            return found;
    }
    return nullptr;
}

juce::Component* openMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent(i); window->getName() == "menu" && window->isVisible())
            return window;
    return nullptr;
}

struct MenuPixels
{
    juce::uint32 background = 0;
    juce::uint32 highlight = 0;
};

// Opens the display's menu with a right click as a user does, highlights its first item as the down key
// does, and reads the menu window's pixels: its background inside the border, and the highlighted item.
MenuPixels probeOpenMenu(juce::Component& display)
{
    const auto centre = display.getLocalBounds().getCentre().toFloat();
    display.mouseDown(test::mouseEventAt(display, centre, juce::ModifierKeys::rightButtonModifier, centre));
    // The window opens at once.
    auto* window = openMenuWindow();
    if (window == nullptr || window->getNumChildComponents() == 0)
        return {};
    window->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    const auto shot = window->createComponentSnapshot(window->getLocalBounds(), true, 1.0f);
    const auto item = window->getChildComponent(0)->getBounds();
    // (1, 1) lies inside the background's one-pixel frame and left of the items.
    const MenuPixels pixels{shot.getPixelAt(1, 1).getARGB(),
                            shot.getPixelAt(item.getX() + 3, item.getCentreY()).getARGB()};
    juce::PopupMenu::dismissAllActiveMenus();
    test::pumpMessages(5);
    return pixels;
}
} // namespace

// The skin's menu colours live in the editor's own look (each open instance keeps its skin); a menu that
// took the framework's default look showed its stock colours instead.
TEST_ON_SCREEN(EditorMenus, ValueAndMacroDisplayMenusShowTheSkinsColours)
{
    test::EditorFixture f;
    dynamic_cast<TK_MacroProcessorParameter&>(*f.processor.getParameterTree().getParameter("macro1"))
        .addMapping("VCFFreq");
    f.open();
    f.editor->addToDesktop(juce::ComponentPeer::windowIsTemporary);
    f.editor->setVisible(true);
    auto* choice = firstDescendantOfType<TKJuce_ChoiceDisplay>(f.gui());
    auto* macro = firstDescendantOfType<Zorvan_Macro_Display>(f.gui());
    ASSERT_NE(choice, nullptr);
    ASSERT_NE(macro, nullptr);

    for (const auto& [skin, highlight] : {std::pair{0, 0xff808080u}, {1, 0xff7a6f39u}, {2, 0xfffe5000u}})
    {
        f.settings().setProperty(Zorvan3AudioProcessor::EditorSkin, skin, nullptr);
        for (auto* display : std::initializer_list<juce::Component*>{choice, macro})
        {
            const auto pixels = probeOpenMenu(*display);
            EXPECT_EQ(pixels.background, 0xff1f201fu) << display->getName() << ", skin " << skin;
            EXPECT_EQ(pixels.highlight, highlight) << display->getName() << ", skin " << skin;
        }
    }
    f.editor->removeFromDesktop();
}
