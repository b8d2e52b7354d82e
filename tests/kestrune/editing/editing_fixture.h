// What the editing tests share: the preferences the trackers read, set to a known state
// for a test and put back after it, and rectangles as text for readable failures.
#pragma once

#include "kestrune/base/rect.h"
#include "kestrune/documents/preferences.h"

#include <string>

namespace editingtest {

inline std::string Text(const SRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
           + std::to_string(r.bottom);
}

// Free resizing that keeps the edges not dragged, no snapping, no reordering on a click.
class EditingPreferences {
public:
    EditingPreferences()
    {
        Preferences::m_bKeepRatioWhenResize = false;
        Preferences::m_bNormalResizeWhenNoRotation = true;
        Preferences::m_bAutoAlignPhoto = false;
        Preferences::m_bAutoAdjustLayer = false;
    }
    ~EditingPreferences()
    {
        Preferences::m_bKeepRatioWhenResize = m_keepRatio;
        Preferences::m_bNormalResizeWhenNoRotation = m_normalResize;
        Preferences::m_bAutoAlignPhoto = m_align;
        Preferences::m_bAutoAdjustLayer = m_adjustLayer;
    }
    EditingPreferences(const EditingPreferences&) = delete;
    EditingPreferences& operator=(const EditingPreferences&) = delete;

private:
    bool m_keepRatio = Preferences::m_bKeepRatioWhenResize;
    bool m_normalResize = Preferences::m_bNormalResizeWhenNoRotation;
    bool m_align = Preferences::m_bAutoAlignPhoto;
    bool m_adjustLayer = Preferences::m_bAutoAdjustLayer;
};

} // namespace editingtest
