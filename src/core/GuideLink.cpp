/*
 * Holds one plain pointer per role, which its setter replaces without deleting the old object; a
 * getter returns null until a link is registered or once null is set.
 */
#include "GuideLink.h"

namespace guide {
namespace {
CodeGuideLink *g_code = nullptr;
MaterialGuideLink *g_material = nullptr;
PickTarget *g_target = nullptr;
} // namespace

CodeGuideLink *codeGuide()
{
    return g_code;
}
void setCodeGuide(CodeGuideLink *link)
{
    g_code = link;
}
MaterialGuideLink *materialGuide()
{
    return g_material;
}
void setMaterialGuide(MaterialGuideLink *link)
{
    g_material = link;
}
PickTarget *pickTarget()
{
    return g_target;
}
void setPickTarget(PickTarget *target)
{
    g_target = target;
}

} // namespace guide
