#pragma once
// Shared set-up of the economy tests: a scratch working folder with "Logging/", headless
// message boxes, the code tables built, the object-definition store over the fixture tree
// (settings items "ecosim" and "statistic"), a small world, and a fixture that returns the
// economy, the statistics, the message system and the object manager to their start state.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

class GameObject;
class XmlDocument;

namespace ecotest
{
// An object filed with the manager under the id, standing on a cell inside the zoo.
std::shared_ptr<GameObject> MakeObject(uint32_t id);
// A cell of the test world that is part of the zoo, and one that is not.
int32_t ZooCell();
int32_t OutsideCell();
// The text of a log file ("console.log", "debug.log") so far.
std::string LogText(const std::string& file);
// The message boxes shown since the last ClearBoxes.
size_t CountBoxes();
void ClearBoxes();
// Empties the save game's document and starts its sections for saving.
XmlDocument& NewSaveDocument();
// Starts the sections of the document for reading it back.
void StartReading();
// The save game's document as plain text, and a document read from such text (sections
// started for reading).
std::string DocumentText();
void ReadDocumentText(const std::string& text);
// The text with the first occurrence of `from` replaced; the test fails when it is absent.
std::string Replaced(std::string text, const std::string& from, const std::string& to);

class EconomyTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};
} // namespace ecotest
