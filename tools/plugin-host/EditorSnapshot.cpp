#include "EditorSnapshot.h"

#include "PluginHost.h"

#include "patches/CompressedTreeFile.h"
#include "patches/LibraryFolders.h"
#include "patches/LibrarySettingsIds.h"
#include "patches/PatchIdentifiers.h"
#include "processor/Zorvan3AudioProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <iostream>
#include <utility>
#include <vector>

namespace host
{
namespace
{
// The longest any wait for the window, the window manager or the plug-in may take: only a hang comes near it.
constexpr double patienceMs = 180000.0;

// Our own X requests on our own connection answer an error by a result, never by the process's error handler
// (Xlib's default one ends the process): the window manager can unmap a window for a moment as it frames it.
class XErrorsCaught
{
public:
    explicit XErrorsCaught(::Display* d)
        : display(d)
    {
        XSync(display, False);
        failed = false;
        previous = XSetErrorHandler(
            [](::Display*, XErrorEvent*)
            {
                failed = true;
                return 0;
            });
    }
    ~XErrorsCaught() { XSetErrorHandler(previous); }
    XErrorsCaught(const XErrorsCaught&) = delete;
    XErrorsCaught& operator=(const XErrorsCaught&) = delete;

    // Whether any request so far failed.
    bool anyFailed()
    {
        XSync(display, False);
        return failed;
    }

private:
    ::Display* display;
    int (*previous)(::Display*, XErrorEvent*) = nullptr;
    static inline bool failed = false;
};

// Where the window's area lies on the screen (root coordinates), with the screen's bounds; nothing while the
// window is not mapped and viewable, as X gives no picture of it then.
struct OnScreen
{
    juce::Rectangle<int> area, screen;
};
std::optional<OnScreen> placeOnScreen(::Window window, juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    std::optional<OnScreen> place;
    {
        XErrorsCaught errors(display);
        XWindowAttributes attributes{};
        int x = 0, y = 0;
        ::Window child = 0;
        if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
            XTranslateCoordinates(display, window, DefaultRootWindow(display), area.getX(), area.getY(), &x,
                                  &y, &child) != 0 &&
            !errors.anyFailed())
            place = OnScreen{{x, y, area.getWidth(), area.getHeight()},
                             {0, 0, DisplayWidth(display, DefaultScreen(display)),
                              DisplayHeight(display, DefaultScreen(display))}};
    }
    XCloseDisplay(display);
    return place;
}

// What the X server shows of the window's area, child windows (the plug-in's own view) included; nothing
// while the window is not viewable or the area is not wholly on the screen.
juce::Image grab(::Window window, juce::Rectangle<int> area)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    XErrorsCaught errors(display);
    XSync(display, False);
    auto* pixels =
        XGetImage(display, window, area.getX(), area.getY(), static_cast<unsigned>(area.getWidth()),
                  static_cast<unsigned>(area.getHeight()), AllPlanes, ZPixmap);
    if (errors.anyFailed() && pixels != nullptr)
    {
        XDestroyImage(pixels);
        pixels = nullptr;
    }
    juce::Image image;
    if (pixels != nullptr)
    {
        image = juce::Image(juce::Image::RGB, area.getWidth(), area.getHeight(), false,
                            juce::SoftwareImageType());
        juce::Image::BitmapData out(image, juce::Image::BitmapData::writeOnly);
        // Where each colour's eight bits lie in a pixel: from the lowest set bit of its mask.
        const auto shiftOf = [](unsigned long mask)
        {
            auto shift = 0;
            while (mask != 0 && (mask & 1) == 0)
            {
                mask >>= 1;
                ++shift;
            }
            return shift;
        };
        const auto red = shiftOf(pixels->red_mask), green = shiftOf(pixels->green_mask),
                   blue = shiftOf(pixels->blue_mask);
        // The X server's usual 32-bit pixels in this machine's byte order are read straight from the rows:
        // pixel by pixel through Xlib, a large editor's picture takes long enough to matter on a busy
        // machine.
        const auto direct = pixels->bits_per_pixel == 32 &&
                            pixels->byte_order == (juce::ByteOrder::isBigEndian() ? MSBFirst : LSBFirst);
        for (int y = 0; y < area.getHeight(); ++y)
        {
            const auto* row =
                reinterpret_cast<const juce::uint32*>(pixels->data + y * pixels->bytes_per_line);
            for (int x = 0; x < area.getWidth(); ++x)
            {
                const auto p = direct ? static_cast<unsigned long>(row[x]) : XGetPixel(pixels, x, y);
                reinterpret_cast<juce::PixelRGB*>(out.getPixelPointer(x, y))
                    ->setARGB(255, static_cast<juce::uint8>(p >> red), static_cast<juce::uint8>(p >> green),
                              static_cast<juce::uint8>(p >> blue));
            }
        }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    if (!a.isValid() || !b.isValid() || a.getBounds() != b.getBounds())
        return false;
    const juce::Image::BitmapData first(a, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData second(b, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < a.getHeight(); ++y)
        if (std::memcmp(first.getLinePointer(y), second.getLinePointer(y),
                        static_cast<size_t>(a.getWidth() * first.pixelStride)) != 0)
            return false;
    return true;
}

// What the window shows once its picture stands still: on a loaded machine a large editor's paint, or the
// X server's copy of it, can come later than any fixed wait. Three grabs a quarter of a second apart must
// agree; a window not yet viewable gives no picture, and the grabs go on until it does.
juce::Image grabSettled(const std::function<juce::Image()>& grabOnce)
{
    auto image = grabOnce();
    int same = 0;
    pumpUntil(
        [&]
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil(250);
            auto next = grabOnce();
            same = next.isValid() && samePixels(image, next) ? same + 1 : 0;
            image = std::move(next);
            return same >= 2;
        });
    return image;
}

// What the screen shows of the window's area and a margin right of it and below it (a quarter of its width),
// where a menu opened near its edge may reach.
juce::Image grabScreenAround(::Window window, juce::Rectangle<int> area)
{
    const auto place = placeOnScreen(window, area);
    if (!place.has_value())
        return {};
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {};
    const auto root = DefaultRootWindow(display);
    XCloseDisplay(display);
    const auto margin = area.getWidth() / 4;
    return grab(root, place->area.withSize(area.getWidth() + margin, area.getHeight() + margin)
                          .getIntersection(place->screen));
}

// Whether the pointer stands at the point (root coordinates) over the window or one of its children (the
// plug-in's own view): the deepest window there is reached through the window.
bool pointerOver(::Display* display, ::Window window, juce::Point<int> rootPoint)
{
    XErrorsCaught errors(display);
    auto current = DefaultRootWindow(display);
    bool inside = false;
    for (;;)
    {
        ::Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (XQueryPointer(display, current, &root, &child, &rootX, &rootY, &x, &y, &mask) == 0 ||
            errors.anyFailed() || rootX != rootPoint.x || rootY != rootPoint.y)
            return false;
        inside = inside || current == window;
        if (child == 0)
            return inside;
        current = child;
    }
}

// A click at a point of the window (button 1 left, 3 right), through the X server as a user's mouse makes
// it: the plug-in's own view, a child window with its own connection, takes it like any other click. The
// button goes down only once the pointer stands over the window at that point: a window still moved or
// covered (the window manager's doing, or a VST2 editor sizing itself from its own thread) would give the
// click to another window. Sets `landed` to whether it did.
bool clickAt(::Window window, juce::Point<int> point, unsigned int button, bool& landed)
{
    auto* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    const auto ok = XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor) != 0;
    if (ok)
    {
        juce::Point<int> rootPoint;
        landed = pumpUntil(
            [&]
            {
                int rootX = 0, rootY = 0;
                ::Window child = 0;
                {
                    XErrorsCaught errors(display);
                    XTranslateCoordinates(display, window, DefaultRootWindow(display), point.x, point.y,
                                          &rootX, &rootY, &child);
                    if (errors.anyFailed())
                        return false;
                }
                rootPoint = {rootX, rootY};
                XTestFakeMotionEvent(display, -1, rootX, rootY, CurrentTime);
                XSync(display, False);
                juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
                return pointerOver(display, window, rootPoint);
            });
        if (landed)
        {
            XTestFakeButtonEvent(display, button, True, CurrentTime);
            XSync(display, False);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
            XTestFakeButtonEvent(display, button, False, CurrentTime);
            XSync(display, False);
        }
    }
    XCloseDisplay(display);
    return ok;
}

// Moves the pointer a pixel and back, as a resting hand does. The framework reads its X connection only when
// the socket becomes readable: a query of the live pointer or modifiers from one of its timers can take a
// click's events into the library's own queue, where they wait for the next event from the server.
void nudgePointer()
{
    if (auto* display = XOpenDisplay(nullptr))
    {
        XTestFakeRelativeMotionEvent(display, 1, 0, CurrentTime);
        XTestFakeRelativeMotionEvent(display, -1, 0, CurrentTime);
        XSync(display, False);
        XCloseDisplay(display);
    }
}

// The preset bar's BROWSE and SAVE buttons.
const juce::Point<double> browseButtonCentre{812.0, 1559.0}, saveButtonCentre{1811.0, 1559.0};

// A point of the patch browser, which lies at (20, 400) of the design, 2567 x 1124, given in its own units.
juce::Point<double> inBrowser(double x, double y)
{
    return {20.0 + x, 400.0 + y};
}

// The presses that open one of the browser's menus once the browser shows its library, in the browser's own
// units at font scale 1: the library, the save form and the directory panel fill (0, 224, 2567, 786), the
// bottom bar (0, 1011, 2567, 112). Each press is a point and a mouse button.
std::vector<std::pair<juce::Point<double>, unsigned int>> menuPresses(const juce::String& menu)
{
    if (menu == "sort") // the sort button, top right of the library while the program changes are hidden
        return {{inBrowser(0.975 * 2567, 224 + 0.05 * 786), 1}};
    if (menu == "directories") // the folder button, then a right click on the "User Directory" row
        return {{inBrowser(0.03425 * 2567, 224 + 0.05 * 786), 1},
                {inBrowser(0.35 * 2567, 224 + 78 + 105), 3}};
    if (menu == "suggestions") // SAVE opens the save form; the author's triangle
        return {{saveButtonCentre, 1}, {inBrowser(1896 + 0.95 * 671, 224 + 0.125 * 786), 1}};
    if (menu == "progchange") // "Prog Change" shows the column; a right click on its second slot
        return {{inBrowser(0.9375 * 2567, 1011 + 56), 1}, {inBrowser(2135 + 213, 224 + 78 + 52), 3}};
    return {};
}
} // namespace

juce::String showWholly(juce::DocumentWindow& window, juce::Component& editor, bool painted)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return "the window did not open";
    const auto scale = peer->getPlatformScaleFactor();
    const auto nativeWindow = reinterpret_cast<::Window>(peer->getNativeHandle());
    const auto physical = [&]
    {
        return (peer->getComponent().getLocalArea(&editor, editor.getLocalBounds()).toDouble() * scale)
            .toNearestInt();
    };
    // Mapped and framed when the window manager likes, and placed where it likes: X shows no picture of a
    // window that is not viewable, nor of a part off the screen, so a window placed partly off it is moved
    // onto it, as a user would.
    double lastMove = 0.0;
    std::optional<OnScreen> place;
    const auto wholeOnScreen = [&]
    {
        place = placeOnScreen(nativeWindow, physical());
        if (!place.has_value())
            return false;
        if (place->screen.contains(place->area) || place->area.getWidth() > place->screen.getWidth() ||
            place->area.getHeight() > place->screen.getHeight())
            return true;
        if (const auto now = juce::Time::getMillisecondCounterHiRes(); now - lastMove > 1000.0)
        {
            lastMove = now;
            const auto moved = place->area.constrainedWithin(place->screen);
            window.setTopLeftPosition(
                window.getPosition() +
                ((moved.getPosition() - place->area.getPosition()).toDouble() / scale).roundToInt());
        }
        return false;
    };
    if (!pumpUntil(wholeOnScreen))
        return place.has_value() ? "the window stays partly off the screen"
                                 : "the window never became viewable";
    if (!place->screen.contains(place->area))
        return "the editor (" + juce::String(place->area.getWidth()) + " x " +
               juce::String(place->area.getHeight()) + ") is larger than the screen";
    if (painted)
        grabSettled([&] { return grab(nativeWindow, physical()); });
    return {};
}

// A point of the editor's design (2607 wide) in the window: the extended view (2052 high) shows it all, the
// collapsed one (1652 high) leaves out the effects section, the top 400 units.
juce::Point<int> designPoint(juce::Rectangle<int> editorArea, juce::Point<double> design)
{
    constexpr double designWidth = 2607.0;
    const auto scale = editorArea.getWidth() / designWidth;
    const auto extended = editorArea.getHeight() / scale > 1852.0;
    return editorArea.getPosition() +
           juce::Point<double>(design.x * scale, (design.y - (extended ? 0.0 : 400.0)) * scale).roundToInt();
}

juce::File prepareEditorSettings(int skin, int width, int extended)
{
    auto stored = loadValueTreeFromCompressedFile(getPropsFile());
    juce::ValueTree props(Zorvan3AudioProcessor::props);
    if (stored.hasType(Zorvan3AudioProcessor::props))
        props = stored.createCopy();
    if (!props.getChildWithName(PatchIds::UPB_Props).isValid())
    {
        // A settings file without the library's section means a library without folders: name the folders
        // the plug-in uses when it finds no settings file at all.
        juce::ValueTree folders(LibrarySettingsIds::GlobalDirectoryList);
        const auto defaults = getDefaultPatchDirectories();
        for (int i = 0; i < defaults.size(); ++i)
            folders.setProperty("Dir" + juce::String(i), defaults[i].getFullPathName(), nullptr);
        juce::ValueTree library(PatchIds::UPB_Props);
        library.appendChild(folders, nullptr);
        props.appendChild(library, nullptr);
    }
    auto user = props.getChildWithName(Zorvan3AudioProcessor::user);
    if (!user.isValid())
    {
        user = Zorvan3AudioProcessor::createDefaultUserSettings()->createCopy();
        props.appendChild(user, nullptr);
    }
    if (skin >= 0)
        user.setProperty(Zorvan3AudioProcessor::EditorSkin, skin, nullptr);
    if (width > 0)
        user.setProperty(Zorvan3AudioProcessor::width, width, nullptr);
    if (extended >= 0)
        user.setProperty(Zorvan3AudioProcessor::isExtended, extended != 0, nullptr);

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("plugin-host-settings", "", false);
    folder.createDirectory();
    setenv("XDG_CONFIG_HOME", folder.getFullPathName().toRawUTF8(), 1);
    saveValueTreeToCompressedFile(props, getPropsFile());
    return folder;
}

int editorCommand(const juce::String& pluginPath, const juce::StringArray& args, double sampleRate,
                  int blockSize)
{
    const auto png = option(args, "--png");
    if (png.isEmpty())
        return fail("editor needs --png FILE");
    const auto skinText = option(args, "--skin");
    const auto skin = skinText.isNotEmpty() ? skinText.getIntValue() : -1;
    const auto width = option(args, "--width").getIntValue();
    const auto menu = option(args, "--menu");
    const auto presses = menuPresses(menu);
    if (menu.isNotEmpty() && presses.empty())
        return fail("--menu takes sort, directories, suggestions or progchange");
    // The save form opens the browser itself.
    const auto browserOpen = args.contains("--browser") && menu != "suggestions";
    if (skinText.isNotEmpty() && (skin < 0 || skin > 2))
        return fail("--skin takes 0, 1 or 2");
    const auto view = option(args, "--view");
    if (view.isNotEmpty() && view != "extended" && view != "collapsed")
        return fail("--view takes extended or collapsed");
    const auto extended = view.isEmpty() ? -1 : (view == "extended" ? 1 : 0);

    juce::File settingsFolder;
    if (skin >= 0 || width > 0 || extended >= 0)
        settingsFolder = prepareEditorSettings(skin, width, extended);

    int result = 0;
    {
        juce::String error;
        auto plugin = loadPlugin(pluginPath, sampleRate, blockSize, error);
        if (plugin == nullptr)
            return fail(error.isNotEmpty() ? error : "cannot load " + pluginPath);
        if (!plugin->hasEditor())
            return fail("the plug-in has no editor");
        // What the editor shows when it opens: the restored patch's name, the parameters as set.
        if (const auto applied = applyPatchAndSettings(*plugin, args, sampleRate, blockSize); applied != 0)
            return applied;

        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        if (editor == nullptr)
            return fail("the plug-in made no editor");

        SnapshotWindow window;
        window.setContentNonOwned(editor.get(), true);
        window.setTopLeftPosition(0, 0);
        window.setVisible(true);
        if (width > 0 && editor->getWidth() != width)
        {
            // As a host does when the user drags the window: the plug-in's constraints decide the height.
            const auto height = juce::roundToInt(width * static_cast<double>(editor->getHeight()) /
                                                 juce::jmax(1, editor->getWidth()));
            editor->setSize(width, height);
        }

        auto* peer = window.getPeer();
        if (peer == nullptr)
            return fail("the window did not open");
        const auto scale = peer->getPlatformScaleFactor();
        const auto nativeWindow = reinterpret_cast<::Window>(peer->getNativeHandle());
        const auto editorArea = [&]
        { return peer->getComponent().getLocalArea(editor.get(), editor->getLocalBounds()); };
        const auto physical = [&] { return (editorArea().toDouble() * scale).toNearestInt(); };
        // A menu is a window of its own that may reach beyond the editor: the screen shows both.
        const auto picture = [&] {
            return menu.isEmpty() ? grab(nativeWindow, physical())
                                  : grabScreenAround(nativeWindow, physical());
        };

        // Its picture is taken once it stands still (below).
        if (const auto shown = showWholly(window, *editor, false); shown.isNotEmpty())
            return fail(shown);

        // Each click waits for what it opens to show: the picture changes.
        const auto clickAndWait = [&](juce::Point<double> design, unsigned int button)
        {
            const auto before = grabSettled(picture);
            bool landed = false;
            if (!clickAt(nativeWindow, (designPoint(editorArea(), design).toDouble() * scale).roundToInt(),
                         button, landed))
                return fail("the X server cannot fake a click (no XTEST)");
            if (!landed)
                return fail("the pointer never stood over the editor at " + design.toString());
            int turns = 0;
            if (!pumpUntil(
                    [&]
                    {
                        if (++turns % 20 == 0)
                            nudgePointer();
                        const auto now = picture();
                        return now.isValid() && !samePixels(before, now);
                    }))
                return fail("the click at " + design.toString() + " changed nothing on the screen");
            return 0;
        };
        // The browser opens as a user opens it; the plug-in keeps it closed between sessions.
        if (browserOpen)
            if (const auto clicked = clickAndWait(browseButtonCentre, 1); clicked != 0)
                return clicked;
        for (const auto& [point, button] : presses)
            if (const auto clicked = clickAndWait(point, button); clicked != 0)
                return clicked;
        const auto image = grabSettled(picture);
        std::cout << "editor: " << editor->getWidth() << " x " << editor->getHeight() << "\n";

        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(png);
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat format;
        if (!image.isValid() || !stream.openedOk() || !(stream.setPosition(0), stream.truncate().wasOk()) ||
            !format.writeImageToStream(image, stream))
            result = fail("cannot write the snapshot to " + file.getFullPathName());
        else
            std::cout << "wrote: " << file.getFullPathName() << std::endl;

        // A check that measures the window reads it while it is certainly open: with --hold the window
        // stays until a line, or the end, of the standard input.
        if (args.contains("--hold"))
        {
            std::cout << "holding the window" << std::endl;
            pollfd input{STDIN_FILENO, POLLIN, 0};
            while (poll(&input, 1, 0) == 0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        }

        window.clearContentComponent();
        editor.reset();
        plugin->releaseResources();
    }
    if (settingsFolder != juce::File())
        settingsFolder.deleteRecursively();
    return result;
}
} // namespace host
