/*
 * Turns note, tuning and modulation words into oscillator pitches and renders seven signals into a
 * bus block that the caller owns. Setters store one term of a pitch sum and recompute the sums
 * that contain it, so the oscillators hold current pitches before rendering starts. Pulse widths
 * travel more slowly: a setter marks a record pending, and applyPendingPulseWidths hands it to the
 * oscillator once the waveform position allows. Rendering, by block or by single sample, does
 * nothing until setSignalBuses has supplied a block.
 */
#include "GeneratorStage.h"

#include "engine/VoiceBusLayout.h"
#include "engine/dsp/WavetableData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The pitch sums are formed in 64 bits and saturated here, so extreme modulation sticks at the int
// limits instead of overflowing.
int clampToInt(std::int64_t v)
{
    return static_cast<int>(
        std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

GeneratorStage::GeneratorStage()
{
    // The residual table goes in before setSampleRate, which already pushes pitches into both
    // halves of oscillator B.
    oscillatorB.setResidualTable(dsp::StepResidualTable::get().taps);
    setSampleRate(sampleRate);
}

int GeneratorStage::semitonesToWord(float semitones)
{
    // Adding 0.5 before the floor rounds to the nearest word. An octave of 12 semitones gives
    // 65532, not 65536, because each semitone is a whole 5461 words.
    const double word =
        std::floor(static_cast<double>(semitones * static_cast<float>(wordsPerSemitone)) + 0.5);
    // Written as a negated comparison so that NaN also lands here; it fails both sign tests and
    // becomes 0. Large values stop at plus or minus 2000000000, which keeps the cast to int
    // defined.
    if (!(std::abs(word) < 2.0e9))
        return word > 0.0 ? 2000000000 : (word < 0.0 ? -2000000000 : 0);
    return static_cast<int>(word);
}

void GeneratorStage::updateVco1Increment()
{
    // In LFO mode the oscillator ignores the keyboard and the performance LFO; only modulation and
    // tuning remain.
    const std::int64_t sum = static_cast<std::int64_t>(vco1ModWord) + vco1TuneWord +
                             (vco1LfoMode ? 0 : noteWord + std::int64_t{ppcLfoWord});
    oscillatorA.setPitchWord(clampToInt(sum));
    // Oscillator B's sync follows A as its master, so it must be told after A has taken the new
    // word. This call is needed on every pitch change of A, even while sync is off.
    oscillatorB.setMasterPitch(oscillatorA.getPitchWord(), oscillatorA.getIncrement());
}

void GeneratorStage::updateVco2Increment()
{
    oscillatorB.setSlavePitchWord(
        clampToInt(static_cast<std::int64_t>(vco2PitchSum) + vco2LfoModWord + ppcLfoWord));
}

void GeneratorStage::updateSubIncrement()
{
    subOscillator.setPitchWord(clampToInt(static_cast<std::int64_t>(subTuneWord) + noteWord + ppcLfoWord));
}

void GeneratorStage::recomputeVco2PitchSum()
{
    // The subtotal leaves out the two LFO words, which updateVco2Increment adds. Callers that
    // change a term in it must recompute it first and update the increment second.
    vco2PitchSum = clampToInt(static_cast<std::int64_t>(vco2EnvModWord) + vco2TuneWord + vco2NoteWord);
}

void GeneratorStage::setNoteWord(int word)
{
    // Oscillator B is not touched: it has its own note word, so the two oscillators can play
    // different keys.
    noteWord = word;
    updateVco1Increment();
    updateSubIncrement();
}

void GeneratorStage::setPpcLfo(float valueOctaves, int pitchWord)
{
    // The value is stored before the early return, since it can change while the rounded word
    // stays the same.
    ppcLfoValue = valueOctaves;
    // Written to every voice once per sub-block; only a new word needs the oscillators recomputed.
    if (pitchWord == ppcLfoWord)
        return;
    ppcLfoWord = pitchWord;
    updateVco1Increment();
    updateVco2Increment();
    updateSubIncrement();
}

void GeneratorStage::setVco1TuneSemitones(float semitones)
{
    setVco1TuneWord(semitonesToWord(semitones));
}

void GeneratorStage::setVco1TuneWord(int word)
{
    vco1TuneWord = word;
    updateVco1Increment();
}

void GeneratorStage::setVco1ModWord(int word)
{
    vco1ModWord = word;
    updateVco1Increment();
}

void GeneratorStage::setVco1LfoMode(bool on)
{
    vco1LfoMode = on;
    updateVco1Increment();
}

void GeneratorStage::setVco2NoteWord(int word)
{
    vco2NoteWord = word;
    recomputeVco2PitchSum();
    updateVco2Increment();
}

void GeneratorStage::setVco2TuneSemitones(float semitones)
{
    setVco2TuneWord(semitonesToWord(semitones));
}

void GeneratorStage::setVco2TuneWord(int word)
{
    vco2TuneWord = word;
    recomputeVco2PitchSum();
    updateVco2Increment();
}

void GeneratorStage::setVco2EnvModWord(int word)
{
    vco2EnvModWord = word;
    recomputeVco2PitchSum();
    updateVco2Increment();
}

void GeneratorStage::setVco2LfoModWord(int word)
{
    vco2LfoModWord = word;
    updateVco2Increment();
}

void GeneratorStage::setSubTuneSemitones(float semitones)
{
    setSubTuneWord(semitonesToWord(semitones));
}

void GeneratorStage::setSubTuneWord(int word)
{
    subTuneWord = word;
    updateSubIncrement();
}

void GeneratorStage::recomputePulseRecord(PulseWidthRecord& record)
{
    // The upper bound first; a NaN ends at the upper bound rather than in the conversion.
    float w = record.base + record.offset;
    // The default base of 0.5 is itself above the bound and becomes 0.499. Staying below half a
    // cycle also keeps the product under 2^31, so lround fits where long has 32 bits.
    if (!(w <= 0.499f))
        w = 0.499f;
    if (!(w >= 0.01f))
        w = 0.01f;
    record.word = static_cast<std::uint32_t>(std::lround(w * 4294967296.0f));
    // The level is 16384 times (1 - 2 x width), growing as the pulse narrows. A width of 0.25
    // gives word 0x40000000, which shifted by 17 is 8192, so the level is 16384 - 8192 = 8192.
    record.offsetLevel = static_cast<std::int16_t>(16384 - static_cast<std::int32_t>(record.word >> 17));
    record.pending = true;
}

void GeneratorStage::setPulseWidthBase(int oscillator, float base)
{
    PulseWidthRecord& record = oscillator == 0 ? pulseA : pulseB;
    record.base = base;
    recomputePulseRecord(record);
}

void GeneratorStage::setPulseWidthOffset(int oscillator, float offset)
{
    PulseWidthRecord& record = oscillator == 0 ? pulseA : pulseB;
    record.offset = offset;
    recomputePulseRecord(record);
}

void GeneratorStage::applyPulseRecord(PulseWidthRecord& record, dsp::OscWavetableSub& oscillator)
{
    if (!record.pending)
        return;
    // b: the position measured from the sawtooth's reset, which lies 1/64 of a cycle before
    // the cycle's end. While b lies between the old and a wider new width the pulse is high
    // and would drop again: a widening waits until the position has passed.
    const std::uint32_t b = oscillator.getCyclePosition() + (1u << 26);
    // With an old width of 0.25 and a new one of 0.4, a position of 0.3 waits, while 0.2 or 0.45
    // lets the change through. A narrowing never meets this condition. The record stays pending,
    // so the next call tries again.
    if (oscillator.getPulseWord() < b && b < record.word)
        return;
    oscillator.setPulse(record.word, record.offsetLevel);
    record.pending = false;
}

void GeneratorStage::applyPendingPulseWidths()
{
    applyPulseRecord(pulseA, oscillatorA);
    applyPulseRecord(pulseB, oscillatorB.getSlave());

    // A request made while sync is off is kept, because the flag is cleared only when the
    // realignment really happens.
    if (syncOn && syncRealign)
    {
        syncRealign = false;
        oscillatorB.realign(oscillatorA.getCyclePosition());
    }
}

void GeneratorStage::renderOutputsRead(dsp::OscWavetableSub& oscillator, const dsp::Int16Bus& saw,
                                       const dsp::Int16Bus& pulse, bool sawRead, bool pulseRead, int n)
{
    // The pulse needs both reads of the table; the sawtooth alone needs one.
    if (pulseRead)
        oscillator.render(saw, pulse, 0, n);
    else if (sawRead)
        oscillator.renderSaw(saw, 0, n);
    else
        oscillator.skip(n);
}

void GeneratorStage::renderBlock(int n, unsigned busesRead)
{
    if (blockBase == nullptr)
        return;
    // Each bus holds 8192 samples; a longer request would run into the following bus.
    n = std::clamp(n, 0, busLength);

    const auto reads = [busesRead](int index) { return (busesRead & (1u << index)) != 0; };
    renderOutputsRead(oscillatorA, sawA, pulseABus, reads(voicebus::vco1Saw), reads(voicebus::vco1Pulse), n);
    // With sync off the slave is rendered directly, bypassing the sync logic and its countdown.
    // That is why switching sync on asks for a realignment.
    if (syncOn)
        oscillatorB.render(sawB, pulseBBus, 0, n);
    else
        renderOutputsRead(oscillatorB.getSlave(), sawB, pulseBBus, reads(voicebus::vco2Saw),
                          reads(voicebus::vco2Pulse), n);
    renderOutputsRead(subOscillator, sawSub, squareSub, reads(voicebus::subA), reads(voicebus::subB), n);
    if (reads(voicebus::noise))
        noise.process(noiseBus, n);
    else
        noise.skip(n);
}

void GeneratorStage::renderOscillators()
{
    if (blockBase == nullptr || samplePosition >= busLength)
        return;
    // Successive calls fill the buses from the front until they are full; after that nothing
    // advances, oscillators included, until the position is reset.
    const int j = samplePosition++;

    std::int16_t saw, pulse;
    oscillatorA.renderSample(saw, pulse);
    sawA.set(j, saw);
    pulseABus.set(j, pulse);

    if (syncOn)
        oscillatorB.renderSample(saw, pulse);
    else
        oscillatorB.getSlave().renderSample(saw, pulse);
    sawB.set(j, saw);
    pulseBBus.set(j, pulse);

    subOscillator.renderSample(saw, pulse);
    sawSub.set(j, saw);
    squareSub.set(j, pulse);

    noise.process(noiseBus + j, 1);
}

void GeneratorStage::setSampleRate(float rate)
{
    // Zero, negative and NaN rates are refused, as the logarithm below needs a positive number.
    if (!(rate > 0.0f))
        return;
    sampleRate = rate;

    // The pitch word of half the rate.
    const auto f = static_cast<float>(std::log((rate * 0.5) / referenceA4) / std::log(2.0) + 5.75);
    const int limit = static_cast<int>(std::floor(static_cast<double>(f) * 65536.0 + 0.5));
    oscillatorA.setLimitWord(limit);
    oscillatorB.setLimitWord(limit);
    subOscillator.setLimitWord(limit);

    noise.setSampleRate(rate);

    // Held notes follow a new rate or reference at once.
    updateVco1Increment();
    updateVco2Increment();
    updateSubIncrement();
}

void GeneratorStage::setReferenceA4(float hz)
{
    if (!(hz > 0.0f))
        return;
    referenceA4 = hz;
    // The reference enters through the limit word, so the whole rate setup is repeated with the
    // rate unchanged.
    setSampleRate(sampleRate);
}

void GeneratorStage::setSignalBuses(float* block)
{
    // A null block leaves the old bus pointers in place; blockBase is what the rendering and
    // clearing code tests before using them.
    blockBase = block;
    if (block == nullptr)
        return;
    noiseBus = block + 8 * busLength;
    sawA = dsp::Int16Bus(block + 2 * busLength);
    pulseABus = dsp::Int16Bus(block + 3 * busLength);
    sawB = dsp::Int16Bus(block + 4 * busLength);
    pulseBBus = dsp::Int16Bus(block + 5 * busLength);
    sawSub = dsp::Int16Bus(block + 6 * busLength);
    squareSub = dsp::Int16Bus(block + 7 * busLength);
}

void GeneratorStage::startAfresh()
{
    clear();
    noise.startAfresh();
    samplePosition = 0;
    // Only modulation is zeroed; note and tuning words survive. The fields are written directly
    // and the three updates follow once, after every term is final.
    vco1ModWord = 0;
    vco2EnvModWord = 0;
    vco2LfoModWord = 0;
    recomputeVco2PitchSum();
    ppcLfoValue = 0.0f;
    ppcLfoWord = 0;
    updateVco1Increment();
    updateVco2Increment();
    updateSubIncrement();
    oscillatorA.setCyclePosition(0);
    oscillatorB.startAfresh();
    subOscillator.setCyclePosition(0);
    // The oscillators' pulses as built, and the widths taken over as a new stage takes them.
    oscillatorA.setPulse(PulseWidthRecord{}.word, 0);
    oscillatorB.getSlave().setPulse(PulseWidthRecord{}.word, 0);
    for (auto* record : {&pulseA, &pulseB})
    {
        record->offset = 0.0f;
        recomputePulseRecord(*record);
    }
    // A new stage whose sync is switched on re-aligns it with its first render.
    syncRealign = syncOn;
}

void GeneratorStage::clear()
{
    // Without a block there is nothing to zero, but the noise generator's state is still reset.
    if (blockBase != nullptr)
    {
        std::fill(noiseBus, noiseBus + busLength, 0.0f);
        for (const auto* bus : {&sawA, &pulseABus, &sawB, &pulseBBus, &sawSub, &squareSub})
            bus->clear(busLength);
    }
    noise.reset();
}
