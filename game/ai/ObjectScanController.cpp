#include "game/ai/ObjectScanController.h"

void ObjectScanController::AnnounceObject(const ObjectPtr&) {}

void ObjectScanController::AnnounceCellObject(const ObjectPtr&) {}

void ObjectScanController::ResetScansAround(const ObjectPtr&) {}

void ObjectScanController::OnCellChange(const ObjectPtr&) {}

void ObjectScanController::OnObjectCreated(const ObjectPtr&) {}
