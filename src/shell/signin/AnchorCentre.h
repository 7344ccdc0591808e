#pragma once

// The centre of a width (or height) as Qt Quick's anchors take it when they
// centre an item: an odd whole part puts it half a pixel further. The pages
// drawn as QML pages are place their centred parts by it.
inline double anchorCentre(double extent)
{
    return int(extent) % 2 ? (extent + 1) / 2 : extent / 2;
}
