#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class AudioProcessorBase;
class Parameter;

/**
    Routes one performance source (aftertouch, note-on velocity) to named destinations. Each destination has
    its own amount parameter and an applier that takes the source value; a destination whose amount reads 0
    is skipped, so it keeps the last source value it received.

    Destinations are added while the owner is built; setting the source runs on the audio thread, visits
    the destinations in name order and neither allocates nor locks.
*/
class ModulationMapper
{
public:
    using Callback = std::function<void(float)>;

    explicit ModulationMapper(AudioProcessorBase& owner);
    ~ModulationMapper();

    /** Adds a destination and binds its amount handle to the host parameter of the same name through the
        owner, with amountCallback as its value callback: an XMod handle of an XMod-owning processor with its
        modulators (time scale 1), any other handle as a plain one. A name added twice keeps its first place
        in the name order. Construction only. */
    void addDestination(const juce::String& name, Callback amountCallback, Callback applier,
                        std::unique_ptr<Parameter> amountHandle);

    /** Hands the source value x (0..1 for pressure, 0..2 for velocity) to every destination whose amount is
        not 0. Each amount handle moves one ramp step. */
    void setSourceValue(float x);

    /** Sets every destination whose amount is not 0 back to a source value of 0. */
    void resetDestinations();

    int getNumDestinations() const noexcept { return static_cast<int>(appliers.size()); }
    Parameter* getAmountParameter(int index) const
    {
        return amountParameters[static_cast<size_t>(index)].get();
    }

private:
    struct NameOrder
    {
        bool operator()(const juce::Identifier& a, const juce::Identifier& b) const
        {
            return a.toString() < b.toString();
        }
    };

    template <typename Visit> void forEachActiveDestination(Visit&& visit);

    AudioProcessorBase* owner;
    std::map<juce::Identifier, int, NameOrder> indexByName;
    std::vector<std::unique_ptr<Parameter>> amountParameters;
    std::vector<Callback> appliers;

    JUCE_DECLARE_NON_COPYABLE(ModulationMapper)
};
