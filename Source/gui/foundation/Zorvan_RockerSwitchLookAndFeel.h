#pragma once

#include "gui/foundation/SwitchLookAndFeelBase.h"

// The rocker switch: down when on. Its pictures follow the skin.
class Zorvan_RockerSwitchLookAndFeel : public SwitchLookAndFeelBase
{
public:
    Zorvan_RockerSwitchLookAndFeel();

    virtual void loadSkinImages();
    void setSkin(Skin newSkin) override;
};

// The on/off rocker: a lamp in the skin's colour when on, the rocker's up picture when off.
class Zorvan_OnOffRockerSwitchLookAndFeel : public Zorvan_RockerSwitchLookAndFeel
{
public:
    void loadSkinImages() override;
};
