#pragma once

#include "gui/editor/ScreenWatch.h"
#include "gui/editor/Zorvan_EditorLookAndFeel.h"
#include "gui/editor/Zorvan_GUI.h"
#include "gui/foundation/EmbeddedFonts.h"
#include "gui/foundation/FrameClock.h"
#include "gui/foundation/ScaledImageCache.h"
#include "gui/foundation/TK_ContactSupportWindow.h"
#include "gui/foundation/TK_Timer.h"
#include "gui/foundation/TK_ValueTreeListener.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

class DataArchive;
class Zorvan3AudioProcessor;

/** The factory patch folder as a path: the all-users application-data folder followed by "/Tarvik/",
    "Zorvan3" and "/Patches". Empty when the system does not say where that folder is, so that nothing is
    looked for at the root of the file system. The default patch is this folder + "/Zorvan 3 Vovidavur.xml".
 */
juce::String getFactoryPatchFolder();

/**
    The plug-in's window. Its content is laid out once in design units and shown through one transform:
    a uniform scale of width / 2607, shifted up past the effects strip in the collapsed view. The window
    keeps the view's aspect ratio, stores its size in the settings, and follows "EditorSkin" with its own
    look-and-feel (another open instance keeps its skin).
*/
class Zorvan3AudioProcessorEditor : public juce::AudioProcessorEditor,
                                    public juce::DragAndDropContainer,
                                    public FrameClock::Owner,
                                    private ScreenWatch::Listener,
                                    private juce::ComponentListener
{
public:
    explicit Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner);
    // With the resource archive handle to draw from (tests give their own).
    Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner, const DataArchive& resources);
    ~Zorvan3AudioProcessorEditor() override;

    void setNewSkin(int skin);

    void paint(juce::Graphics&) override {}
    void resized() override;

    // The window size that shows the current view at the given width.
    juce::Rectangle<int> getSizeForWidth(int width) const;

    const TK_ContactSupportWindow& getContactSupportWindow() const { return contactSupportWindow; }
    Zorvan_GUI& getGUI() { return gui; }
    Zorvan_EditorLookAndFeel& getEditorLookAndFeel() { return look; }
    juce::ApplicationCommandManager& getCommandManager() { return commandManager; }
    juce::AffineTransform getScaleTransform() const { return scaleTransform; }
    juce::Rectangle<int> getResizeLimitsMinimum() const;
    FrameClock& getFrameClock() override { return frameClock; }

    // What a window manager adds around a window at least, where it does not say: a title bar and borders.
    static juce::BorderSize<int> leastWindowFrame() { return {40, 4, 4, 4}; }

    // The screen's area for windows where the editor's window opens: the display that holds most of it, or
    // the main display before it shows.
    juce::Rectangle<int> getScreenArea() const;
    // What surrounds the editor up to the screen: the decorations of a window of the framework around it
    // (title bar, borders, content above it) and the window manager's frame, at least leastWindowFrame.
    // Where the editor is a host's window's content, the host's frame is all that is known of.
    juce::BorderSize<int> getFrameAround() const;

    void parentHierarchyChanged() override;
    // Moved on the desktop as a window of its own: perhaps onto another screen.
    void moved() override;

    // The width the window shows where the screen lets it: the stored one, or the last the user chose.
    int getChosenWidth() const { return chosenWidth; }

private:
    // Why the window is fitted: a choice of the user's (the view switched, the window moved onto another
    // screen), whose result becomes the chosen size and is stored; or a new reading of the screen or the
    // frame, whose result only shows while that reading holds.
    enum class FitReason
    {
        choice,
        reading
    };
    // The view shown at the chosen width, within the resize limits at the view's aspect ratio; then the
    // ratio and the limits for the user's resizing. The limits: at most 97 % of the screen's area, and
    // small enough that the window with its frame fits that area.
    void fitWindowToView(FitReason reason = FitReason::choice);
    // Fits the window again where the screen or the frame around it is not what it was fitted to: the
    // frame is known only once the window shows, and a window manager adds it a little later; the screens
    // change while it is open, and its window moves onto another (moved: the call follows a move).
    void fitWindowToScreen(bool moved = false);
    // The screen's area and the frame as last read where the reading was plausible: a window manager or a
    // host can report an empty screen or a frame of half the screen for a moment while it maps, reparents
    // or resizes a window, and such a reading must not shrink the window.
    juce::Rectangle<int> readScreenArea();
    juce::BorderSize<int> readFrame(juce::Rectangle<int> screen);
    void screensChecked() override { fitWindowToScreen(); }
    // Stores the window's size in the settings once the window is built.
    void storeSize();
    // The display the window is on: the one that holds most of it, or the main one before it shows.
    const juce::Displays::Display* getDisplay() const;
    // The window that holds the editor moved: perhaps onto another screen.
    void componentMovedOrResized(juce::Component&, bool wasMoved, bool) override;
    void componentBeingDeleted(juce::Component&) override;
    void watchWindow(juce::Component* window);

    juce::AffineTransform scaleTransform;
    Zorvan3AudioProcessor& processor;
    std::shared_ptr<juce::ValueTree> settings;
    bool constructed = false;
    // Fonts named "Oswald", "Sintony", "Digital-7 Italic" or "Arial" resolve to the embedded typefaces
    // while an editor is open.
    ScopedEmbeddedFonts embeddedFonts;
    Zorvan_EditorLookAndFeel look;
    // The panels' pictures at the window's scale: drawn anew for a new skin or size, those of the size or
    // skin before kept for a return to it.
    juce::SharedResourcePointer<ScaledImageCache> pictures;
    juce::ApplicationCommandManager commandManager;
    // The controls' repaints once a frame; it outlives them.
    FrameClock frameClock{*this};
    Zorvan_GUI gui;
    TK_ContactSupportWindow contactSupportWindow;
    TK_ValueTreeListener settingsListener;
    // The screen area and frame the window was last fitted to, and the watch over them while it opens.
    juce::Rectangle<int> fittedScreen;
    juce::BorderSize<int> fittedFrame;
    // The last plausible readings, kept over an implausible one; the whole screen (the display's total
    // area) the window was last fitted on, which tells a move onto another screen.
    juce::Rectangle<int> plausibleScreen, fittedDisplay;
    std::optional<juce::BorderSize<int>> plausibleFrame;
    // The width the user chose (or the settings held when the window opened): every fit starts from it,
    // so a fit to a passing reading is undone by the next one. The width the last fit set, and whether a
    // fit is setting it: a host answering the fit's size (a pixel off, by its own rounding) chose nothing.
    int chosenWidth = 0;
    int fittedWidth = 0;
    bool fitting = false;
    TK_Timer frameWatch;
    int frameWatchTicks = 0;
    // The top-level component whose moves are followed; null when the editor is its own.
    juce::Component::SafePointer<juce::Component> watchedWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Zorvan3AudioProcessorEditor)
};
