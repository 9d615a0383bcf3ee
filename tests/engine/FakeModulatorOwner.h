#pragma once

#include "engine/ModulatorOwner.h"

namespace test
{

/** Records what a modulator asks of its owner; the tempo is set by the test. */
class FakeModulatorOwner : public ModulatorOwner
{
public:
    void modulatorDeactivated() override { ++deactivations; }
    void modulatorNeedsUpdate() override { ++updateRequests; }
    double getTempoBpm() const override { return bpm; }

    int deactivations = 0;
    int updateRequests = 0;
    double bpm = 120.0;
};

} // namespace test
