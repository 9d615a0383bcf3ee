#include "gui/editor/Zorvan3AudioProcessorEditor.h"

#include "gui/editor/EditorTreeWalks.h"
#include "gui/foundation/DataArchive.h"
#include "patches/LibraryFolders.h"
#include "processor/Zorvan3AudioProcessor.h"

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
    fitWindowToView();
    gui.onViewChanged = [this] { fitWindowToView(); };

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

void Zorvan3AudioProcessorEditor::fitWindowToView()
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
    fittedScreen = getScreenArea();
    fittedFrame = getFrameAround();
    if (!fittedScreen.isEmpty())
    {
        maxWidth = juce::jmin(static_cast<int>(fittedScreen.getWidth() * 0.97),
                              fittedScreen.getWidth() - fittedFrame.getLeftAndRight());
        maxHeight = juce::jmin(static_cast<int>(fittedScreen.getHeight() * 0.97),
                               fittedScreen.getHeight() - fittedFrame.getTopAndBottom());
    }
    maxWidth = juce::jmax(maxWidth, smallest.getWidth());
    maxHeight = juce::jmax(maxHeight, smallest.getHeight());

    // The view's height at the present width, brought within the limits at the view's ratio where it would
    // leave them: at the largest width the extended view would be taller than the screen. Sized once, the
    // window never shows, nor tells its host, a size beyond the limits on the way.
    auto size = getSizeForWidth(juce::jlimit(minimum.getWidth(), maxWidth, getWidth()));
    if (size.getHeight() > maxHeight)
        size = getSizeForWidth(widthForHeight(maxHeight));
    while (size.getHeight() > maxHeight && size.getWidth() > smallest.getWidth())
        size = getSizeForWidth(size.getWidth() - 1);
    if (size.getWidth() < smallest.getWidth() || size.getHeight() < smallest.getHeight())
        size = smallest;
    setSize(size.getWidth(), size.getHeight());

    getConstrainer()->setFixedAspectRatio(static_cast<double>(view.getWidth()) / view.getHeight());
    setResizeLimits(minimum.getWidth(), minimum.getHeight(), maxWidth, maxHeight);
    // The framework takes limits that allow one size only for a window that is not resizable, and a host
    // then sizes its window as it likes around the editor; the editor stays resizable, its limits hold it.
    setResizable(true, true);
    resized();
}

juce::Rectangle<int> Zorvan3AudioProcessorEditor::getScreenArea() const
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* top = getTopLevelComponent();
    const auto* display = top->isOnDesktop() ? displays.getDisplayForRect(top->getScreenBounds())
                                             : displays.getPrimaryDisplay();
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
        fitWindowToScreen();
}

void Zorvan3AudioProcessorEditor::moved()
{
    if (constructed && isOnDesktop())
        fitWindowToScreen();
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

void Zorvan3AudioProcessorEditor::fitWindowToScreen()
{
    if (getScreenArea() != fittedScreen || getFrameAround() != fittedFrame)
        fitWindowToView();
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

    if (constructed)
    {
        settings->setProperty(Zorvan3AudioProcessor::width, getWidth(), nullptr);
        settings->setProperty(Zorvan3AudioProcessor::height, getHeight(), nullptr);
    }
}
