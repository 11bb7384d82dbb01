#pragma once
// The bridge drag tool: a straight, level stretch of posts (piers) and deck segments from the
// start to the cursor at the height of the highest ground on the way. While the player drags,
// the object the bridge starts at is raised to the deck; it gets its height back when the
// drawing stops before the bridge is built. The ground under each built pier is flattened.
#include "game/construction/FenceBuildController.h"

class BridgeBuildController : public FenceBuildController
{
public:
    BridgeBuildController() = default;
    ~BridgeBuildController() override;

    bool Start(ObjectPtr buildObject) override;
    bool Stop() override;

protected:
    // The two deck points of a straight route: the walk along the route in steps of a tenth of
    // the build object's DIMENSION x finds the highest ground. False, with no points, for a bent
    // route, a locked end cell or a build object without a length.
    bool SamplePath(const ObjectPtr& buildObject, std::vector<NiPoint3>& points) override;
    void FinishPiece(const ObjectPtr& piece) override;

private:
    bool m_StartHeightSaved = false;
    float m_StartHeight = 0.0f;
};
