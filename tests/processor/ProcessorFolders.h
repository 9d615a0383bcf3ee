#pragma once

#include "TestHelpers.h"
#include "patches/CompressedTreeFile.h"
#include "platform/PlatformFolders.h"
#include "processor/SettingsPaths.h"

#include <juce_data_structures/juce_data_structures.h>

namespace test
{
/**
    Points every folder the instrument uses into a fresh temporary folder for the object's life, so that no
    test reads or writes the real settings file or patch folders. The settings file and the factory folder
    start absent.
*/
class ProcessorFolders
{
public:
    // base: where the fresh folder is made (see TempFolder).
    explicit ProcessorFolders(const juce::File& base = {})
        : root(base)
    {
        platform::setFolderEnvironment(platform::getFolderEnvironmentInside(root.get()));
    }

    ~ProcessorFolders() { platform::resetFolderEnvironment(); }

    ProcessorFolders(const ProcessorFolders&) = delete;
    ProcessorFolders& operator=(const ProcessorFolders&) = delete;

    juce::File propsFile() const { return getPropsFile(); }

    /** Writes a settings file holding the given children of "props". */
    void writeProps(std::initializer_list<juce::ValueTree> children) const
    {
        juce::ValueTree props("props");
        for (const auto& child : children)
            props.appendChild(child.createCopy(), nullptr);
        saveValueTreeToCompressedFile(props, propsFile());
    }

    juce::ValueTree readProps() const { return loadValueTreeFromCompressedFile(propsFile()); }

    TempFolder root;
};
} // namespace test
