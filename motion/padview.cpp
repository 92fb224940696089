/*
 * Forwards each question to the wrapped Pad, meets() included, which replaces the base class's
 * version; the Pad must outlive the view.
 */
#include "padview.h"

#include "input/pad.h"

QString PadView::ctrlId() const
{
    return pad_.ctrlId();
}

quint32 PadView::instanceId() const
{
    return pad_.instanceId();
}

std::optional<double> PadView::valueOf(const QString &elementId) const
{
    return pad_.valueOf(elementId);
}

bool PadView::meets(const QString &elementId, int type, double threshold) const
{
    return pad_.meets(elementId, type, threshold);
}
