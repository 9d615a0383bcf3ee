#include "gui/editor/Zorvan3AudioProcessorEditor.h"

#include "gui/editor/EditorTreeWalks.h"
#include "gui/foundation/DataArchive.h"
#include "patches/LibraryFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <algorithm>
#include <cstdlib>

namespace
{
// Used when the desktop reports no display (a headless host).
constexpr int editorLargestSide = 16384;
} // namespace

juce::String getFactoryPatchFolder()
{
    return getFactoryPatchesDirectory().getFullPathName();
}

Zorvan3AudioProcessorEditor::Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner)
    : Zorvan3AudioProcessorEditor(owner, DataArchive::shared())
{
}

Zorvan3AudioProcessorEditor::Zorvan3AudioProcessorEditor(Zorvan3AudioProcessor& owner,
                                                         const DataArchive& resources)
    : juce::AudioProcessorEditor(owner)
    , processor(owner)
    , settings(owner.getUserSettings())
    , gui(owner.getParameterTree(), owner, settings)
{
    setLookAndFeel(&look);
    setResizable(true, true);
    // The sections' pictures cover the editor whole: what a host's window paints under it is never seen,
    // and a repaint would fill it first at every frame.
    setOpaque(!resources.isMissing());
    addAndMakeVisible(gui);

    // Without its pictures the editor still works; the notice over it says what is missing.
    if (resources.isMissing())
        addAndMakeVisible(contactSupportWindow);
    gui.isResourceNoticeShown = [this] { return contactSupportWindow.isVisible(); };

    const auto storedWidth = static_cast<int>(settings->getProperty(Zorvan3AudioProcessor::width, 1185));
    setSize(juce::jmax(1, storedWidth),
            static_cast<int>(settings->getProperty(Zorvan3AudioProcessor::height, 751)));
    chosenWidth = getWidth();
    // The stored width stays the chosen one: the screen read now may be one of a moment.
    fitWindowToView(FitReason::reading);
    gui.onViewChanged = [this] { fitWindowToView(FitReason::choice); };

    commandManager.registerAllCommandsForTarget(&gui);
    commandManager.setFirstCommandTarget(&gui);
    addKeyListener(commandManager.getKeyMappings());

    // The AAX build does not load the default patch with the processor: the first editor does.
    if (owner.isAaxWrapper() && !owner.getZorvanPatchManager().currentPatch.isValid())
    {
        const auto folder = getFactoryPatchFolder();
        owner.loadDefaultPatch(folder.isEmpty() ? juce::File()
                                                : juce::File(folder + "/Zorvan 3 Vovidavur.xml"));
    }

    settingsListener.tree = settings.get();
    settings->addListener(&settingsListener);
    settingsListener.onPropertyChanged = [this](juce::ValueTree& tree, const juce::Identifier& property)
    {
        if (property == Zorvan3AudioProcessor::EditorSkin)
            setNewSkin(static_cast<int>(tree.getProperty(property)));
    };
    // The stored skin, before the window is first shown.
    settingsListener.onPropertyChanged(*settings, Zorvan3AudioProcessor::EditorSkin);
    frameWatch.callback = [this]
    {
        fitWindowToScreen();
        return ++frameWatchTicks >= 8;
    };
    ScreenWatch::addListener(*this);
    constructed = true;
}

Zorvan3AudioProcessorEditor::~Zorvan3AudioProcessorEditor()
{
    ScreenWatch::removeListener(*this);
    watchWindow(nullptr);
    removeKeyListener(commandManager.getKeyMappings());
    commandManager.setFirstCommandTarget(nullptr);
    gui.onViewChanged = nullptr;
    setLookAndFeel(nullptr);
}

juce::Rectangle<int> Zorvan3AudioProcessorEditor::getSizeForWidth(int width) const
{
    const auto view = Zorvan_GUI::getVisibleDesignArea(gui.isExtendedView());
    // Exact: the same width always gives the same height, so the ratio never drifts.
    const auto height = static_cast<int>(
        (static_cast<juce::int64>(width) * view.getHeight() + view.getWidth() / 2) / view.getWidth());
    return {width, height};
}

juce::Rectangle<int> Zorvan3AudioProcessorEditor::getResizeLimitsMinimum() const
{
    return gui.isExtendedView() ? juce::Rectangle<int>(422, 322) : juce::Rectangle<int>(423, 268);
}

void Zorvan3AudioProcessorEditor::fitWindowToView(FitReason reason)
{
    const auto view = Zorvan_GUI::getVisibleDesignArea(gui.isExtendedView());
    const auto widthForHeight = [&view](int height)
    {
        return static_cast<int>((static_cast<juce::int64>(height) * view.getWidth() + view.getHeight() / 2) /
                                view.getHeight());
    };
    const auto minimum = getResizeLimitsMinimum();
    // The smallest window at the view's ratio that meets both minimums.
    auto smallest = getSizeForWidth(juce::jmax(minimum.getWidth(), widthForHeight(minimum.getHeight())));
    while (smallest.getHeight() < minimum.getHeight())
        smallest = getSizeForWidth(smallest.getWidth() + 1);

    // At most 97 % of the screen, and with the frame around it no more than the screen, but never less
    // than the smallest window: a screen that cannot hold it gives it, and the limits stay ordered.
    auto maxWidth = editorLargestSide;
    auto maxHeight = editorLargestSide;
    fittedScreen = readScreenArea();
    fittedFrame = readFrame(fittedScreen);
    if (const auto* display = getDisplay())
        fittedDisplay = display->totalArea;
    if (!fittedScreen.isEmpty())
    {
        maxWidth = juce::jmin(static_cast<int>(fittedScreen.getWidth() * 0.97),
                              fittedScreen.getWidth() - fittedFrame.getLeftAndRight());
        maxHeight = juce::jmin(static_cast<int>(fittedScreen.getHeight() * 0.97),
                               fittedScreen.getHeight() - fittedFrame.getTopAndBottom());
    }
    maxWidth = juce::jmax(maxWidth, smallest.getWidth());
    maxHeight = juce::jmax(maxHeight, smallest.getHeight());

    // The view's height at the chosen width, brought within the limits at the view's ratio where it would
    // leave them: at the largest width the extended view would be taller than the screen. Sized once, the
    // window never shows, nor tells its host, a size beyond the limits on the way.
    auto size = getSizeForWidth(juce::jlimit(minimum.getWidth(), maxWidth, chosenWidth));
    if (size.getHeight() > maxHeight)
        size = getSizeForWidth(widthForHeight(maxHeight));
    while (size.getHeight() > maxHeight && size.getWidth() > smallest.getWidth())
        size = getSizeForWidth(size.getWidth() - 1);
    if (size.getWidth() < smallest.getWidth() || size.getHeight() < smallest.getHeight())
        size = smallest;

    {
        const juce::ScopedValueSetter<bool> settingSize(fitting, true);
        fittedWidth = size.getWidth();
        setSize(size.getWidth(), size.getHeight());
        getConstrainer()->setFixedAspectRatio(static_cast<double>(view.getWidth()) / view.getHeight());
        setResizeLimits(minimum.getWidth(), minimum.getHeight(), maxWidth, maxHeight);
        // The framework takes limits that allow one size only for a window that is not resizable, and a
        // host then sizes its window as it likes around the editor; the editor stays resizable, its limits
        // hold it.
        setResizable(true, true);
        resized();
    }
    if (reason == FitReason::choice)
    {
        chosenWidth = getWidth();
        storeSize();
    }
}

void Zorvan3AudioProcessorEditor::storeSize()
{
    if (!constructed)
        return;
    settings->setProperty(Zorvan3AudioProcessor::width, getWidth(), nullptr);
    settings->setProperty(Zorvan3AudioProcessor::height, getHeight(), nullptr);
}

const juce::Displays::Display* Zorvan3AudioProcessorEditor::getDisplay() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* top = getTopLevelComponent();
    return top->isOnDesktop() ? displays.getDisplayForRect(top->getScreenBounds())
                              : displays.getPrimaryDisplay();
}

juce::Rectangle<int> Zorvan3AudioProcessorEditor::readScreenArea()
{
    // A screen with no area for windows is none the window could be on: the last one read stays.
    if (const auto area = getScreenArea(); !area.isEmpty())
        plausibleScreen = area;
    return plausibleScreen;
}

juce::BorderSize<int> Zorvan3AudioProcessorEditor::readFrame(juce::Rectangle<int> screen)
{
    // Title bars, borders and a host's strip above its plug-in take a few dozen pixels; a frame of more
    // than a quarter of the screen across or down is a host's window between two sizes, or a window
    // manager's extents before it has framed the window: the last plausible frame stays.
    const auto frame = getFrameAround();
    if (screen.isEmpty() || (frame.getLeftAndRight() <= screen.getWidth() / 4 &&
                             frame.getTopAndBottom() <= screen.getHeight() / 4))
        plausibleFrame = frame;
    return plausibleFrame.value_or(leastWindowFrame());
}

juce::Rectangle<int> Zorvan3AudioProcessorEditor::getScreenArea() const
{
    const auto* display = getDisplay();
    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::BorderSize<int> Zorvan3AudioProcessorEditor::getFrameAround() const
{
    auto* top = getTopLevelComponent();
    juce::BorderSize<int> frame;
    if (auto* window = dynamic_cast<juce::ResizableWindow*>(top))
    {
        // The window's own decorations, and whatever its content shows above and left of the editor.
        frame = window->getContentComponentBorder();
        if (auto* content = window->getContentComponent(); content != nullptr && content != this)
        {
            const auto area = content->getLocalArea(this, getLocalBounds());
            frame.setTop(frame.getTop() + juce::jmax(0, area.getY()));
            frame.setLeft(frame.getLeft() + juce::jmax(0, area.getX()));
        }
    }
    else if (top != this)
    {
        const auto area = top->getLocalArea(this, getLocalBounds());
        frame = {juce::jmax(0, area.getY()), juce::jmax(0, area.getX()),
                 juce::jmax(0, top->getHeight() - area.getBottom()),
                 juce::jmax(0, top->getWidth() - area.getRight())};
    }

    // The window manager's frame where it says how large it is; it adds one even to a window that asks for
    // none, and one that says nothing has at least a title bar and borders.
    auto managed = leastWindowFrame();
    if (auto* peer = top->getPeer(); peer != nullptr && top != this)
        if (const auto known = peer->getFrameSizeIfPresent())
            managed = {juce::jmax(managed.getTop(), known->getTop()),
                       juce::jmax(managed.getLeft(), known->getLeft()),
                       juce::jmax(managed.getBottom(), known->getBottom()),
                       juce::jmax(managed.getRight(), known->getRight())};
    return frame.addedTo(managed);
}

void Zorvan3AudioProcessorEditor::watchWindow(juce::Component* window)
{
    if (window == watchedWindow.getComponent())
        return;
    if (auto* previous = watchedWindow.getComponent())
        previous->removeComponentListener(this);
    watchedWindow = window;
    if (window != nullptr)
        window->addComponentListener(this);
}

void Zorvan3AudioProcessorEditor::componentMovedOrResized(juce::Component&, bool wasMoved, bool)
{
    if (wasMoved)
        fitWindowToScreen(true);
}

void Zorvan3AudioProcessorEditor::moved()
{
    if (constructed && isOnDesktop())
        fitWindowToScreen(true);
}

void Zorvan3AudioProcessorEditor::componentBeingDeleted(juce::Component& component)
{
    if (&component == watchedWindow.getComponent())
        watchWindow(nullptr);
}

void Zorvan3AudioProcessorEditor::parentHierarchyChanged()
{
    juce::AudioProcessorEditor::parentHierarchyChanged();
    if (!constructed)
        return;
    // The editor's own moves come to it as moves of itself; a window around it moves on its own.
    auto* top = getTopLevelComponent();
    watchWindow(top != this ? top : nullptr);
    // Put into a window, or the window shown: fit it now, and again while the window manager frames it.
    fitWindowToScreen();
    if (getPeer() != nullptr)
    {
        frameWatchTicks = 0;
        frameWatch.startTimer(250);
    }
}

void Zorvan3AudioProcessorEditor::fitWindowToScreen(bool moved)
{
    const auto screen = readScreenArea();
    if (screen == fittedScreen && readFrame(screen) == fittedFrame)
        return;
    // Moved from one screen that is still there onto another, the window takes the size that fits there as
    // the user's, as a window dragged onto a smaller screen keeps the size it took there. Any other new
    // reading (a screen read again, a frame) may be one of a moment, and the next one undoes its fit.
    const auto& displays = juce::Desktop::getInstance().getDisplays().displays;
    const auto* display = getDisplay();
    const bool ontoAnotherScreen =
        moved && display != nullptr && !display->userArea.isEmpty() && display->totalArea != fittedDisplay &&
        std::any_of(displays.begin(), displays.end(),
                    [this](const juce::Displays::Display& d) { return d.totalArea == fittedDisplay; });
    fitWindowToView(ontoAnotherScreen ? FitReason::choice : FitReason::reading);
}

void Zorvan3AudioProcessorEditor::setNewSkin(int skin)
{
    pictures->forgetCopiesOfEarlierChanges();
    look.applySkin(skin);
    forEachGuiBaseChild(*this, [skin](Zorvan_GUI_Base* panel)
                        { panel->setSkin(static_cast<StyleSheet2::Skin>(skin)); });
}

void Zorvan3AudioProcessorEditor::resized()
{
    pictures->forgetCopiesOfEarlierChanges();
    const auto s = static_cast<float>(getWidth()) / static_cast<float>(Zorvan_GUI::designWidth);
    const auto view = Zorvan_GUI::getVisibleDesignArea(gui.isExtendedView());
    scaleTransform = juce::AffineTransform::scale(s);
    gui.setTransform(juce::AffineTransform::translation(0.0f, static_cast<float>(-view.getY())).scaled(s));
    gui.getMainSection().getPatchBrowser().setScaleTransform(scaleTransform);
    const auto transform = scaleTransform;
    forEachGuiBaseChild(*this, [transform](Zorvan_GUI_Base* panel) { panel->setEditorTransform(transform); });
    contactSupportWindow.setBounds(getLocalBounds());

    // Resized by the user, or by a host for the user: the chosen size. A host that answers a fit with the
    // size it gave, give or take its rounding, chose nothing.
    if (constructed && !fitting && std::abs(getWidth() - fittedWidth) > 1)
    {
        chosenWidth = getWidth();
        storeSize();
    }
}
