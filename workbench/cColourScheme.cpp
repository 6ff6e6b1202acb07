/*
 * Supplies the light and dark colour sets and decides which one applies. For settles the user's
 * choice against the desktop palette, and PaletteFor builds on that decision to give an
 * application palette that fits, so the editor colours and the surrounding widgets cannot
 * disagree. Key and FromKey turn the choice itself, not the resolved scheme, into text and back,
 * which lets "desktop" survive the round trip.
 */
#include "workbench/cColourScheme.h"

namespace nbx {

// A colour left unset would be an invalid QColor, so a field added to the class needs a value both
// here and in Dark.
cColourScheme cColourScheme::Light() {
    cColourScheme o;
    o.bDark = false;
    o.cBase = QColor(0xff, 0xff, 0xff);
    o.cText = QColor(0x1e, 0x1e, 0x1e);
    o.cCurrentLine = QColor(0xf0, 0xf4, 0xfa);
    o.cGutter = QColor(0xee, 0xee, 0xee);
    o.cGutterText = QColor(0x80, 0x80, 0x80);
    o.cErrorLine = QColor(0xff, 0xd6, 0xd6);
    o.cExecLine = QColor(0xff, 0xf1, 0x9c);
    o.cTiedLine = QColor(0xd8, 0xe8, 0xff);
    o.cBreakpoint = QColor(0xd0, 0x21, 0x21);
    o.cKeyword = QColor(0x00, 0x33, 0xb3);
    o.cLiteral = QColor(0x09, 0x86, 0x58);
    o.cString = QColor(0xa3, 0x15, 0x15);
    o.cComment = QColor(0x6a, 0x8a, 0x35);
    o.cOperator = QColor(0x87, 0x10, 0x94);
    o.cBuiltin = QColor(0x79, 0x5e, 0x26);
    o.cFrame = QColor(0xe3, 0xf2, 0xe1);
    o.cPC = QColor(0xff, 0xe6, 0x6e);
    return o;
}

cColourScheme cColourScheme::Dark() {
    cColourScheme o;
    o.bDark = true;
    o.cBase = QColor(0x1e, 0x1f, 0x22);
    o.cText = QColor(0xd4, 0xd4, 0xd4);
    o.cCurrentLine = QColor(0x2a, 0x2d, 0x33);
    o.cGutter = QColor(0x26, 0x27, 0x2b);
    o.cGutterText = QColor(0x85, 0x88, 0x8e);
    o.cErrorLine = QColor(0x5c, 0x26, 0x26);
    o.cExecLine = QColor(0x4d, 0x45, 0x1a);
    o.cTiedLine = QColor(0x22, 0x3a, 0x5c);
    o.cBreakpoint = QColor(0xf1, 0x4c, 0x4c);
    o.cKeyword = QColor(0x56, 0x9c, 0xd6);
    o.cLiteral = QColor(0xb5, 0xce, 0xa8);
    o.cString = QColor(0xce, 0x91, 0x78);
    o.cComment = QColor(0x6a, 0x99, 0x55);
    o.cOperator = QColor(0xd1, 0x9a, 0xef);
    o.cBuiltin = QColor(0xdc, 0xdc, 0xaa);
    o.cFrame = QColor(0x24, 0x40, 0x2a);
    o.cPC = QColor(0x6b, 0x5b, 0x12);
    return o;
}

bool cColourScheme::IsDark(const QPalette& oPalette) {
    // Lightness runs from 0 to 255, and the window colour stands for the whole palette. The window
    // colours in PaletteFor fall on the matching sides: 0xef grey gives 239, and the dark one
    // about 45.
    return oPalette.color(QPalette::Window).lightness() < 128;
}

cColourScheme cColourScheme::For(eScheme eChoice, const QPalette& oDesktop) {
    const bool bDark = eChoice == eScheme::Dark || (eChoice == eScheme::Desktop && IsDark(oDesktop));
    return bDark ? Dark() : Light();
}

QPalette cColourScheme::PaletteFor(eScheme eChoice, const QPalette& oDesktop) {
    const bool bDark = For(eChoice, oDesktop).bDark;
    // A matching desktop palette is passed through untouched, keeping the user's own accents. The
    // Desktop choice always ends here, since For used the same test.
    if (bDark == IsDark(oDesktop)) return oDesktop;
    const cColourScheme o = bDark ? Dark() : Light();
    const QColor cWindow = bDark ? QColor(0x2b, 0x2d, 0x30) : QColor(0xef, 0xef, 0xef);
    const QColor cButton = bDark ? QColor(0x3a, 0x3d, 0x41) : QColor(0xe4, 0xe4, 0xe4);
    // This constructor derives the remaining roles from the button and window colours; the calls
    // below override those that must match the scheme.
    QPalette p(cButton, cWindow);
    p.setColor(QPalette::WindowText, o.cText);
    p.setColor(QPalette::Text, o.cText);
    p.setColor(QPalette::ButtonText, o.cText);
    p.setColor(QPalette::Base, o.cBase);
    p.setColor(QPalette::AlternateBase, o.cCurrentLine);
    p.setColor(QPalette::ToolTipBase, cWindow);
    p.setColor(QPalette::ToolTipText, o.cText);
    p.setColor(QPalette::PlaceholderText, o.cGutterText);
    p.setColor(QPalette::Highlight, bDark ? QColor(0x26, 0x4f, 0x78) : QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::HighlightedText, bDark ? o.cText : QColor(Qt::white));
    p.setColor(QPalette::Link, o.cKeyword);
    // Setting a role without a group sets it for all groups, so the disabled colours have to come
    // after the general ones.
    p.setColor(QPalette::Disabled, QPalette::Text, o.cGutterText);
    p.setColor(QPalette::Disabled, QPalette::WindowText, o.cGutterText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, o.cGutterText);
    return p;
}

QString cColourScheme::Key(eScheme eChoice) {
    switch (eChoice) {
        case eScheme::Light: return QStringLiteral("light");
        case eScheme::Dark: return QStringLiteral("dark");
        // Leaves the switch for the shared return, which also covers a value outside the
        // enumeration.
        case eScheme::Desktop: break;
    }
    return QStringLiteral("desktop");
}

eScheme cColourScheme::FromKey(const QString& sKey) {
    if (sKey == QLatin1String("light")) return eScheme::Light;
    if (sKey == QLatin1String("dark")) return eScheme::Dark;
    // Unknown or empty text falls back to following the desktop. The comparison is case-sensitive,
    // so "Dark" ends up here too.
    return eScheme::Desktop;
}

}  // namespace nbx
