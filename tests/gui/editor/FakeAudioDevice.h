#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace test
{
/** A device that opens at any rate and buffer size and never calls back by itself: the test drives the
    callback it was started with. */
class FakeAudioDevice : public juce::AudioIODevice
{
public:
    FakeAudioDevice(const juce::String& deviceName, const juce::String& deviceTypeName)
        : juce::AudioIODevice(deviceName, deviceTypeName)
    {
    }
    ~FakeAudioDevice() override { close(); }

    juce::StringArray getOutputChannelNames() override { return {"Out 1", "Out 2"}; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return {44100.0, 48000.0}; }
    juce::Array<int> getAvailableBufferSizes() override { return {32, 64, 128}; }
    int getDefaultBufferSize() override { return 128; }

    juce::String open(const juce::BigInteger& inputs, const juce::BigInteger& outputs, double rate,
                      int bufferSize) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        sampleRate = rate;
        bufferSamples = bufferSize;
        opened = true;
        return {};
    }
    void close() override
    {
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start(juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart(this);
        callback = newCallback;
    }
    void stop() override
    {
        if (auto* old = std::exchange(callback, nullptr))
            old->audioDeviceStopped();
    }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSamples; }
    double getCurrentSampleRate() override { return sampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** What a device may do on its own (another program, its own panel): no change message follows. */
    void changeUntold(double rate, int bufferSize)
    {
        sampleRate = rate;
        bufferSamples = bufferSize;
    }

private:
    juce::BigInteger activeInputs, activeOutputs;
    double sampleRate = 0.0;
    int bufferSamples = 0;
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

/** A device type with one output device, "<type> Output", and the input devices the test lists (none at
    first). A test that changes the list sends no change message, as a system does when a device appears. */
class FakeAudioDeviceType : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType(const juce::String& deviceTypeName = "Fake")
        : juce::AudioIODeviceType(deviceTypeName)
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override
    {
        return wantInputNames ? inputDeviceNames : juce::StringArray(getTypeName() + " Output");
    }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override
    {
        return device == nullptr ? -1 : getDeviceNames(asInput).indexOf(device->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputName, const juce::String& inputName) override
    {
        const auto name = outputName.isNotEmpty() ? outputName : inputName;
        return getDeviceNames(false).contains(name) ? new FakeAudioDevice(name, getTypeName()) : nullptr;
    }

    juce::StringArray inputDeviceNames;
};

/** A device manager that knows only the fake device types (no system audio) and has opened the first one's
    output at the given rate and buffer size. */
inline void openFakeDevice(juce::AudioDeviceManager& manager, double rate, int bufferSize,
                           juce::StringArray typeNames = {"Fake"})
{
    for (const auto& name : typeNames)
        manager.addAudioDeviceType(std::make_unique<FakeAudioDeviceType>(name));
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = typeNames[0] + " Output";
    setup.sampleRate = rate;
    setup.bufferSize = bufferSize;
    manager.initialise(0, 2, nullptr, false, {}, &setup);
}
} // namespace test
