/*
 * Undoes a transform, counting on a pure rotation matrix and a non-zero scale.
 */
#include "engine/main/SpatialTransform.h"

SpatialTransform SpatialTransform::Invert() const
{
    const Matrix33 kRotT = m_Rotate.Transpose();
    const float fInvScale = 1.0f / m_fScale;
    return SpatialTransform(kRotT, (kRotT * -m_Translate) * fInvScale, fInvScale);
}
