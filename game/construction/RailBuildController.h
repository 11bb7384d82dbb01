#pragma once
// The jeep rail's drag tool: a chain of rail pieces <N>_f of the folder "fence" without posts
// from the start point to the cursor, each fitted between two route points (rail items carry
// JAMBLESSRAIL) and bent at its ends (FRONTROTATION, BACKROTATION) so that neighbouring pieces,
// and the track it starts from or ends on, meet without gaps. The cursor post of the fence tool
// is a rail piece here. A stretch that joins existing track ends the drawing.
#include "game/construction/FenceBuildController.h"

class RailBuildController : public FenceBuildController
{
public:
    RailBuildController() = default;
    ~RailBuildController() override;

    bool Start(ObjectPtr buildObject) override;
    bool Preview(ObjectPtr buildObject) override;
    bool Commit(ObjectPtr buildObject) override;
    // Position := the last point of the build object's route.
    void TrackTarget(ObjectPtr buildObject) override;

    // Bends the end of piece A that touches piece B: half their heading difference, folded
    // into [-pi/2, pi/2]; a further pi/2 less when the pieces meet front to front or back to
    // back. Nothing when they do not touch (LinkedObjects::EndContact).
    static void BendEnd(uint32_t a, uint32_t b);

protected:
    void LinkPieces() override;
    // Bends the joints of the preview track, and its ends against the track it starts at and
    // ends on.
    void BendJoints();
};
