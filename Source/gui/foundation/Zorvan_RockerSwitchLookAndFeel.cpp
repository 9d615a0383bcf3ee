/*
 * Chooses the on and off pictures for two kinds of rocker switch from the current skin. A skin
 * change stores the skin and then calls the virtual loadSkinImages, so each class picks its own
 * pair.
 */
#include "gui/foundation/Zorvan_RockerSwitchLookAndFeel.h"

#include "gui/foundation/DataArchive.h"
#include "gui/foundation/SkinImages.h"

Zorvan_RockerSwitchLookAndFeel::Zorvan_RockerSwitchLookAndFeel()
{
    const auto& archive = DataArchive::shared();
    setImages(archive.getImage(SkinImages::rockerDown(skin)), archive.getImage(SkinImages::rockerUp(skin)));
}

void Zorvan_RockerSwitchLookAndFeel::setSkin(Skin newSkin)
{
    // Must come first, because loadSkinImages looks the pictures up by skin.
    StyleSheet2::setSkin(newSkin);
    loadSkinImages();
}

void Zorvan_RockerSwitchLookAndFeel::loadSkinImages()
{
    const auto& archive = DataArchive::shared();
    const auto up = archive.getImage(SkinImages::rockerUp(skin));
    const auto down = archive.getImage(SkinImages::rockerDown(skin));
    setImages(down, up);
    // An inverted switch swaps the pair, showing the up picture when on.
    if (inverted)
        setImages(up, down);
}

void Zorvan_OnOffRockerSwitchLookAndFeel::loadSkinImages()
{
    const auto& archive = DataArchive::shared();
    const auto off = archive.getImage(SkinImages::rockerUp(skin));
    const auto on = archive.getImage(SkinImages::onOffRockerOn(skin));
    setImages(on, off);
    if (inverted)
        setImages(off, on);
}
