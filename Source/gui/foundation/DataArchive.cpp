#include "gui/foundation/DataArchive.h"

#include "gui/foundation/PictureCache.h"
#include "gui/foundation/PngDecoding.h"
#include "platform/PlatformFolders.h"
#include "tklib/tklException.h"

namespace
{
// Opening the shared handle while the library loads, so a host's process holds the archive from then on.
const bool sharedHandleOpened = (DataArchive::shared(), true);
} // namespace

DataArchive::DataArchive()
{
    open(getDataArchiveFile());
}

DataArchive::DataArchive(const juce::File& archiveFile)
{
    open(archiveFile);
}

DataArchive::~DataArchive() = default;

DataArchive& DataArchive::shared()
{
    static DataArchive handle;
    juce::ignoreUnused(sharedHandleOpened);
    return handle;
}

juce::File DataArchive::getDataArchiveFile()
{
    const auto data = platform::getCommonApplicationDataFolder();
    if (data == juce::File())
        return {};
    return data.getChildFile("Tarvik").getChildFile("Zorvan3").getChildFile("data.cpt4");
}

void DataArchive::reopen(const juce::File& archiveFile)
{
    archive.reset();
    problem.clear();
    {
        const juce::ScopedLock lock(undecodableLock);
        undecodable.clear();
    }
    open(archiveFile);
}

void DataArchive::open(const juce::File& archiveFile)
{
    if (archiveFile == juce::File() || !archiveFile.existsAsFile())
    {
        problem = "no archive at " + archiveFile.getFullPathName();
        return;
    }
    // Whatever the reader finds wrong makes the archive count as missing: nothing may escape into the
    // host while the library loads.
    try
    {
        archive = std::make_unique<tkl::CPTFile>(archiveFile.getFullPathName());
    }
    catch (const tkl::Exception& e)
    {
        problem = e.message + " (" + juce::String(e.code) + ")";
    }
    catch (const std::exception& e)
    {
        problem = e.what();
    }
}

bool DataArchive::getData(const juce::String& resourceName, juce::MemoryBlock& data) const
{
    if (archive == nullptr)
        return false;
    try
    {
        if (archive->readEntry(resourceName, data))
            return true;
    }
    catch (const tkl::Exception&)
    {
        // The archive was moved, deleted or locked since it was opened: the entry reads as absent.
    }
    catch (const std::exception&)
    {
    }
    countMiss();
    return false;
}

juce::Image DataArchive::getImage(const juce::String& resourceName) const
{
    if (archive == nullptr)
        return {};

    const auto hash = (archive->getPath() + "\n" + resourceName).hashCode64();
    if (auto cached = PictureCache::find(hash); cached.isValid())
        return cached;
    {
        const juce::ScopedLock lock(undecodableLock);
        if (undecodable.count(hash) != 0)
        {
            countMiss();
            return {};
        }
    }

    juce::MemoryBlock data;
    if (!getData(resourceName, data))
        return {};
    // Only our own decoder sees the archive's bytes: the framework's readers do not survive every damage.
    auto image = PngDecoding::decode(data.getData(), data.getSize());
    if (!image.isValid())
    {
        const juce::ScopedLock lock(undecodableLock);
        undecodable.insert(hash);
        countMiss();
        return {};
    }
    PictureCache::keep(image, hash);
    return image;
}

std::unique_ptr<juce::Drawable> DataArchive::getDrawable(const juce::String& resourceName) const
{
    juce::MemoryBlock data;
    if (!getData(resourceName, data))
        return nullptr;
    // A picture through our own decoder, anything else as an SVG document.
    std::unique_ptr<juce::Drawable> drawable;
    if (PngDecoding::hasPngSignature(data.getData(), data.getSize()))
    {
        if (auto image = PngDecoding::decode(data.getData(), data.getSize()); image.isValid())
            drawable = std::make_unique<juce::DrawableImage>(image);
    }
    else if (const auto svg = juce::parseXMLIfTagMatches(
                 juce::String::createStringFromData(data.getData(), static_cast<int>(data.getSize())), "svg"))
        drawable = juce::Drawable::createFromSVG(*svg);
    if (drawable == nullptr)
        countMiss();
    return drawable;
}

juce::File DataArchive::extractToTempFile(const juce::String& resourceName) const
{
    if (archive == nullptr)
        return {};
    try
    {
        if (auto file = archive->extractToTempFile(resourceName); file != juce::File())
            return file;
    }
    catch (const tkl::Exception&)
    {
    }
    catch (const std::exception&)
    {
    }
    countMiss();
    return {};
}
