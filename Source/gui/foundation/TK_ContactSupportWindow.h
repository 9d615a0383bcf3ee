#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// The notice the editor shows over its panels when the resource archive cannot be used: an orange-framed
// dark panel with the maker's logo, "Resource File Missing" and a "Support" button that opens the maker's
// support page. It draws without the archive: the logo is compiled into the program.
class TK_ContactSupportWindow : public juce::Component
{
public:
    static constexpr const char* supportPageAddress = "https://www.tarvik.com/support";
    static constexpr const char* noticeText = "Resource File Missing\nPlease contact support for assistance";

    class TK_LF : public juce::LookAndFeel_V4
    {
    public:
        TK_LF();
        void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                  bool highlighted, bool down) override;
        juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    };

    TK_ContactSupportWindow();
    ~TK_ContactSupportWindow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::TextButton& getSupportButton() { return supportButton; }
    const juce::Drawable* getLogo() const { return logo.get(); }

private:
    TK_LF windowLook;
    std::unique_ptr<juce::Drawable> logo;
    juce::TextButton supportButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TK_ContactSupportWindow)
};
