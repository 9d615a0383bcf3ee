// STAND-IN until the patch managers land.

#include "patches/TKJuce_UniversalPatchManager.h"

#include "patches/PatchFileIO.h"
#include "patches/PatchIdentifiers.h"
#include "patches/PatchTrees.h"
#include "processor/MacroManager.h"
#include "processor/TK_MacroProcessorParameter.h"

TKJuce_UniversalPatchManager::TKJuce_UniversalPatchManager(juce::AudioProcessorValueTreeState& tree,
                                                           juce::Array<juce::File> directories,
                                                           juce::Array<juce::File>, juce::File, juce::File)
    : libraryDirectories(std::move(directories))
    , valueTreeState(tree)
    , undoManager(tree.undoManager)
{
}

TKJuce_UniversalPatchManager::~TKJuce_UniversalPatchManager()
{
    cancelPendingUpdate();
}

void TKJuce_UniversalPatchManager::addListener(Listener* listener)
{
    if (listener != nullptr)
        listeners.add(listener);
}

void TKJuce_UniversalPatchManager::removeListener(Listener* listener)
{
    listeners.remove(listener);
}

void TKJuce_UniversalPatchManager::applyPatch(juce::ValueTree& patch)
{
    cancelPendingUpdate();
    listeners.call([this](Listener& l) { l.patchLoadStarting(*this); });
    if (macroManager != nullptr)
        macroManager->clearAllMappings();
    applyParameterData(patch.getChildWithName(PatchIds::parameter_data));
    if (macroManager != nullptr)
        macroManager->setMacroState(patch.getChildWithName(PatchIds::macro_data));
    setCurrentPatch(patch);
}

void TKJuce_UniversalPatchManager::applyParameterData(juce::ValueTree parameterData)
{
    for (const auto& child : parameterData)
        if (auto* p = valueTreeState.getParameter(child[PatchIds::id].toString()))
        {
            const auto v = static_cast<float>(child[PatchIds::value]);
            p->setValue(v);
            p->sendValueChangedMessageToListeners(v);
        }
}

void TKJuce_UniversalPatchManager::loadPatchFile(juce::String path)
{
    if (path.isEmpty() || !juce::File::isAbsolutePath(path) || !juce::File(path).existsAsFile())
        return;
    if (auto xml = PatchFileIO::readXmlFile(juce::File(path)))
    {
        auto tree = juce::ValueTree::fromXml(*xml);
        applyPatch(tree);
    }
    currentPatchPath = path;
}

void TKJuce_UniversalPatchManager::setCurrentPatch(juce::ValueTree patch)
{
    if (!currentPatch.isValid())
        currentPatch = PatchTrees::createEmptyPatchTree();
    currentPatch.copyPropertiesAndChildrenFrom(patch, nullptr);
    currentMetadata = currentPatch.getChildWithName(PatchIds::metadata);
    if (juce::MessageManager::getInstance()->isThisTheMessageThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void TKJuce_UniversalPatchManager::handleAsyncUpdate()
{
    cancelPendingUpdate();
    listeners.call([this](Listener& l) { l.patchChanged(*this); });
}

juce::ValueTree TKJuce_UniversalPatchManager::getParameterData()
{
    return PatchTrees::getParameterData(valueTreeState);
}

juce::ValueTree TKJuce_UniversalPatchManager::createPropsTree()
{
    juce::ValueTree props(PatchIds::UPB_Props);
    juce::ValueTree list("GlobalDirectoryList");
    for (int i = 0; i < libraryDirectories.size(); ++i)
        list.setProperty("Dir" + juce::String(i), libraryDirectories[i].getFullPathName(), nullptr);
    props.appendChild(list, nullptr);
    return props;
}

void TKJuce_UniversalPatchManager::processAuditionKeyboard(juce::MidiBuffer& midi, int numSamples)
{
    auditionKeyboardState.processNextMidiBuffer(midi, 0, numSamples, true);
}
