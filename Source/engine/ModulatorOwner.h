#pragma once

/** What an XMod modulator needs of the parameter handle that owns it. */
class ModulatorOwner
{
public:
    virtual ~ModulatorOwner() = default;

    /** The modulator's amount fell to where it no longer matters: the owner should return
        to its un-modulated value at once. */
    virtual void modulatorDeactivated() = 0;

    /** The modulation must be evaluated again: the owner should have itself processed on
        its next queue pass. */
    virtual void modulatorNeedsUpdate() = 0;

    /** The tempo in beats per minute at the moment of the call (never 0); beat-based
        settings are converted to seconds with it. */
    virtual double getTempoBpm() const = 0;
};
