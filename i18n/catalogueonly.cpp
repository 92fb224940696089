// Messages that the Japanese catalogue carries although no window shows them at present. The
// catalogue is built from the sources, so they are named here, where lupdate finds them, to keep
// their entries (and the one translation among them) from being dropped as obsolete.

#include <QtGlobal>

namespace {

[[maybe_unused]] constexpr const char *catalogueOnly[] = {
    QT_TRANSLATE_NOOP("Body", "Do Nothin"),
    QT_TRANSLATE_NOOP("SDL3c", "[%1] : Axis [%2] = [%3]"),
    QT_TRANSLATE_NOOP("SDL3c", "[%1] : Button [%2] = [%3]"),
};

} // namespace
