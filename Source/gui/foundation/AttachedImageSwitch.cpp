/*
 * Gives each switch its two pictures from the shared archive; the on/off kind first gets the
 * rocker pictures from its base, then replaces them.
 */
#include "gui/foundation/AttachedImageSwitch.h"

#include "gui/foundation/DataArchive.h"

AttachedImageSwitch::AttachedImageSwitch()
    : imageSwitch(DataArchive::shared().getImage("Grey switch BLACK-DWN.png"),
                  DataArchive::shared().getImage("Grey switch BLACK-UP.png"))
{
}

AttachedOnOffSwitch::AttachedOnOffSwitch()
{
    imageSwitch.setImages(DataArchive::shared().getImage("Grey switch-on-41x61.png"),
                          DataArchive::shared().getImage("Grey switch-off-41x61.png"));
}
