// Places controls by the dialog-unit rectangles of the window layouts, with base
// units taken from the window's font, so the layout scales with the user's font.
#pragma once

#include "kestrune/ui/widgets.h"

#include <QtGui/QFont>
#include <QtWidgets/QWidget>

namespace wendlow {

// The layouts were drawn for an 8-point dialog font: the window takes the desktop's
// font family at 8 points, and the base units come from that font.
inline QFont DialogFont(const QWidget* dialog)
{
    QFont font = dialog->font();
    font.setPointSizeF(8.0);
    return font;
}

class DialogLayout {
public:
    explicit DialogLayout(QWidget* dialog) : m_base((dialog->setFont(DialogFont(dialog)), kestrune::DialogBaseUnitsOf(dialog->font()))) {}
    QRect Pixels(int x, int y, int w, int h) const { return kestrune::DialogUnitsToPixels(QRect(x, y, w, h), m_base); }
    template <typename T>
    T* Place(T* control, int x, int y, int w, int h) const
    {
        control->setGeometry(Pixels(x, y, w, h));
        return control;
    }
    kestrune::DialogBaseUnits Base() const { return m_base; }

private:
    kestrune::DialogBaseUnits m_base;
};

} // namespace wendlow
