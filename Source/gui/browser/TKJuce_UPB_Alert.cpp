/*
 * Runs one alert from hidden construction to its end. The constructor only prepares the component,
 * and a pending async update later makes it modal and visible. A button press hands over the
 * entered text, then the button's index, and then closes the alert; close() leaves the modal
 * state, sets the closed flag and calls onClose. Layout works out one centred box and places the
 * children as fractions of it, while painting is left to the look-and-feel, so both must arrive at
 * the same box.
 */
#include "gui/browser/TKJuce_UPB_Alert.h"

#include "gui/browser/TextBar.h"
#include "gui/foundation/BrowserFontScale.h"
#include "gui/foundation/TKJuce_UPB_LookAndFeel.h"

TKJuce_UPB_Alert::TKJuce_UPB_Alert(juce::Component& alertParent, std::function<void(int)> resultFunction,
                                   const juce::String& titleText, const juce::String& messageText,
                                   const juce::String& text1, const juce::String& text2,
                                   const juce::String& text3, bool parentHidden, bool withProgress,
                                   bool withTextInput)
    : onResult(std::move(resultFunction))
    , parentWasHidden(parentHidden)
    , showsProgress(withProgress)
    , parent(alertParent)
    , title(titleText)
    , message(messageText)
    , hasTextInput(withTextInput)
{
    setOpaque(false);
    setVisible(false);
    setWantsKeyboardFocus(true);
    initButton(button1, text1, "b1");
    initButton(button2, text2, "b2");
    initButton(button3, text3, "b3");
}

TKJuce_UPB_Alert::~TKJuce_UPB_Alert()
{
    // An alert destroyed with its manager may still be modal; leave no stale modal entry behind.
    if (isCurrentlyModal(false))
        exitModalState(0);
}

int TKJuce_UPB_Alert::indexForButtonName(const juce::String& name)
{
    if (name == "b1")
        return 0;
    if (name == "b2")
        return 1;
    if (name == "b3")
        return 2;
    return -1;
}

juce::TextButton& TKJuce_UPB_Alert::getButton(int index)
{
    // Where jassert is compiled out, an index other than 0 or 1 yields button3.
    jassert(index >= 0 && index < 3);
    return index == 0 ? button1 : (index == 1 ? button2 : button3);
}

void TKJuce_UPB_Alert::initButton(juce::TextButton& button, const juce::String& text,
                                  const juce::String& name)
{
    // A button without text never becomes a child and keeps JUCE's initial invisible state.
    // resized() relies on that when it uses isVisible() to count the buttons.
    if (text.isEmpty())
        return;
    addAndMakeVisible(button);
    button.setButtonText(text);
    button.setName(name);
    // The handler finds its result through the name set above, so a renamed button would report
    // -1.
    button.onClick = [this, &button] { handleButtonPress(button); };
}

void TKJuce_UPB_Alert::handleAsyncUpdate()
{
    // One message-loop turn after creation, so that the creator could still add a text field or a bar.
    // The keyboard focus can only go to an alert on screen.
    const auto takeFocus = parent.isShowing();
    // The last argument keeps JUCE from deleting the component when the modal state ends, because
    // a unique_ptr in the manager owns it.
    enterModalState(takeFocus, nullptr, false);
    setVisible(true);
    toFront(takeFocus);
}

void TKJuce_UPB_Alert::handleButtonPress(juce::TextButton& button)
{
    // The text goes out before the index, so a result handler can already use what was typed. It
    // is sent whichever button was pressed, so the receiver can't tell from the text alone that
    // the user agreed.
    const auto index = indexForButtonName(button.getName());
    if (hasTextInput && onTextEntered != nullptr && textEditor != nullptr)
        onTextEntered(textEditor->getText());
    if (onResult != nullptr)
        onResult(index);
    // This has to stay the last statement: onClose lets the manager destroy this alert, and the
    // pressed button with it.
    close();
}

void TKJuce_UPB_Alert::close()
{
    // Only the first call gets past here, so onClose runs at most once.
    if (closed)
        return;
    exitModalState(0);
    // Set before onClose, because the manager picks the alert to destroy by this flag.
    closed = true;
    // The manager restores its parent's visibility once no alert of it is open any more.
    if (onClose != nullptr)
        onClose();
}

void TKJuce_UPB_Alert::setMessage(const juce::String& newMessage)
{
    // Unchanged text causes no repaint, which keeps repeated calls cheap.
    if (newMessage == message)
        return;
    message = newMessage;
    repaint();
}

void TKJuce_UPB_Alert::setProgressBar(std::unique_ptr<juce::ProgressBar> bar)
{
    // An earlier bar is destroyed by this assignment and so leaves the component. Passing null
    // just removes it. The new bar gets its bounds from resized() only if showsProgress is set.
    progressBar = std::move(bar);
    if (progressBar != nullptr)
        addAndMakeVisible(*progressBar);
    resized();
}

void TKJuce_UPB_Alert::addTextEditor(const juce::String& initialText)
{
    // Also turns an alert created without text input into one with it; the flag is needed for both
    // the layout and the handover of the text.
    hasTextInput = true;
    textEditor = std::make_unique<TextBar>(false);
    addAndMakeVisible(*textEditor);
    textEditor->setFont(textEditor->getBrowserTextFont());
    textEditor->setText(initialText, true);
    resized();
}

void TKJuce_UPB_Alert::setRelativeBounds(juce::Component& child, float x, float y, float w, float h)
{
    const auto bw = static_cast<float>(box.getWidth());
    const auto bh = static_cast<float>(box.getHeight());
    // Fractions count from the box's corner and are cut to whole pixels. In a box at 200, 150 of
    // 400 x 300, a child at 0.4375, 0.7875 with size 0.125 lands at 375, 386 and measures 50 x 37.
    child.setBounds(box.getX() + static_cast<int>(bw * x), box.getY() + static_cast<int>(bh * y),
                    static_cast<int>(bw * w), static_cast<int>(bh * h));
}

void TKJuce_UPB_Alert::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The box is half the alert's size and centred: 800 x 600 gives 400 x 300 at 200, 150.
    auto bw = static_cast<int>(static_cast<float>(w) * 0.5f);
    auto bh = static_cast<int>(static_cast<float>(h) * 0.5f);
    auto bx = (w - bw) / 2;
    auto by = (h - bh) / 2;
    // The look-and-feel scales its drawing of the box the same way, so the children land on it.
    if (const auto s = browserFontScale; s != 1.0f)
    {
        const auto scaledW = static_cast<int>(static_cast<float>(bw) * s);
        const auto scaledH = static_cast<int>(static_cast<float>(bh) * s);
        // The shift needs the unscaled bw and bh, so it comes before they are overwritten. With a
        // scale of 1.5 the box above becomes 600 x 450 and moves by -100 and -75 to 100, 75, which
        // keeps its centre at 400, 300.
        bx += (bw - scaledW) / 2;
        by += (bh - scaledH) / 2;
        bw = scaledW;
        bh = scaledH;
    }
    box = {bx, by, bw, bh};

    if (showsProgress && progressBar != nullptr)
    {
        // With a bar in place the method ends here, and neither text field nor buttons are laid
        // out.
        setRelativeBounds(*progressBar, 0.2375f, 0.4375f, 0.525f, 0.125f);
        return;
    }
    if (hasTextInput && textEditor != nullptr)
        setRelativeBounds(*textEditor, 0.2375f, 0.5875f, 0.525f, 0.125f);

    constexpr float buttonY = 0.7875f, buttonSize = 0.125f;
    const auto second = button2.isVisible();
    const auto third = button3.isVisible();
    // Also reached with no buttons at all; button1 then gets bounds but is no child, so nothing
    // appears.
    if (!second && !third)
    {
        setRelativeBounds(button1, 0.4375f, buttonY, buttonSize, buttonSize);
    }
    else if (second && !third)
    {
        // These positions fix the left edges; the loop below changes only the widths, so the
        // buttons grow to the right.
        setRelativeBounds(button1, 0.3375f, buttonY, buttonSize, buttonSize);
        setRelativeBounds(button2, 0.5375f, buttonY, buttonSize, buttonSize);
        // Two buttons take the width of their texts.
        for (auto* button : {&button1, &button2})
            button->setSize(
                juce::jmax(0, getLookAndFeel().getTextButtonWidthToFitText(*button, button->getHeight())),
                button->getHeight());
    }
    else if (second && third)
    {
        // The row runs from 0.2375 to 0.7625, the same span as the text field above it.
        setRelativeBounds(button1, 0.2375f, buttonY, buttonSize, buttonSize);
        setRelativeBounds(button2, 0.4375f, buttonY, buttonSize, buttonSize);
        setRelativeBounds(button3, 0.6375f, buttonY, buttonSize, buttonSize);
    }
    // A third button without a second is attached but has no place.
}

void TKJuce_UPB_Alert::paint(juce::Graphics& g)
{
    // Under any other look-and-feel nothing is painted. The full bounds are passed, not the box,
    // since the look-and-feel derives the box itself.
    if (auto* look = dynamic_cast<TKJuce_UPB_LookAndFeel*>(&getLookAndFeel()))
        look->drawAlert(g, getLocalBounds(), title, message);
}
