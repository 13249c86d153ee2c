// Alternative lists of what the results file holds for an element or a node, and the response
// labels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/resalts.h"
#include "app_fixture.h"
#include "series_file.h"

namespace {

using apptest::SeriesFile;

// A small results file is built with eight series on element 12 and three on node 40, and the
// listing routines are run on it. Each listing scans the series records, keeps the matching values
// in the order first met and closes with END. The record order in the set-up therefore fixes the
// expected lists, and adding or moving a series changes them. Element 13 and node 41 are on the
// file without any series. The label tests at the end need no results file and check texts built
// from numbers alone.
class ResultLists : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    new_data_base_with_selection("ALT");
    SeriesFile f("ALTS");
    f.element(1, 12);
    f.element(2, 13);
    f.node(1, 40);
    f.node(2, 41);
    // Records are numbered in the order of these calls, from 1 to 11. The strain record at node 40
    // is the last, which is why its report names record 11.
    auto add = [&](int location, int ref, int point, int rtype, int comp) {
      SeriesFile::Series s;
      s.location = location;
      s.loc_ref = ref;
      s.point = point;
      s.rtype = rtype;
      s.comp = comp;
      s.t = {0.0F, 1.0F};
      s.y = {0.0F, 1.0F};
      f.series(s);
    };
    // Element 12: points 3, 1, 3, 2; stresses SIGXX, SIGYY, SIGZZ, TAUXY and forces at point 3.
    add(1, 1, 3, 4, 1);
    add(1, 1, 1, 4, 1);
    add(1, 1, 3, 4, 2);
    add(1, 1, 2, 5, 1);
    add(1, 1, 3, 4, 3);
    add(1, 1, 3, 4, 4);
    add(1, 1, 3, 6, 11);
    add(1, 1, 3, 4, 30);  // outside the 26 stress components
    // Node 40: displacements only, and a strain record that does not belong at a node.
    add(2, 1, 0, 1, 3);
    add(2, 1, 0, 1, 1);
    add(2, 1, 0, 5, 1);
    f.finish();
  }
  // COUNT includes the END entry. Entries must be 50 characters wide before the blanks are cut; an
  // entry of blanks alone becomes empty, since npos + 1 is 0.
  static std::vector<std::string> trimmed(const rep::AltList& alts, int count) {
    std::vector<std::string> out;
    for (int k = 0; k < count; ++k) {
      std::string e = alts[static_cast<std::size_t>(k)];
      EXPECT_EQ(e.size(), 50U);
      e.erase(e.find_last_not_of(' ') + 1);
      out.push_back(e);
    }
    return out;
  }
  static bool has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }
  rep::AltList alts;
  int count = 0, deflt = 0, status = 0;
};

using Names = std::vector<std::string>;

TEST_F(ResultLists, ListsInRecordOrderEndingWithEnd) {
  int found = -1;
  app::EXSELM(12, found);
  EXPECT_EQ(found, 1);
  app::EXSELM(40, found);  // a node number, not an element
  EXPECT_EQ(found, 0);
  app::EXSNOD(40, found);
  EXPECT_EQ(found, 1);
  // Node 41 has a node record but no series, so the answer depends on the series and not on the
  // node being on the file.
  app::EXSNOD(41, found);
  EXPECT_EQ(found, 0);

  app::STRPAV(12, 40, alts, count, deflt);
  EXPECT_EQ(trimmed(alts, count), (Names{"ST3", "ST1", "ST2", "END"}));
  EXPECT_EQ(deflt, 1);
  // Point 3 has stress records and one force record, so two types are listed. The strain record of
  // the element lies at point 2 and is left out.
  app::RTYPAV(12, 3, 40, alts, count, deflt);
  EXPECT_EQ(trimmed(alts, count), (Names{"STRESSES", "FORCES", "END"}));
  app::CTYPAV(12, 3, 6, 40, alts, count, deflt, status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(trimmed(alts, count), (Names{"MXY", "END"}));
  // Component 30 is reported and skipped, and the list goes on with the valid ones.
  app::CTYPAV(12, 3, 4, 40, alts, count, deflt, status);
  EXPECT_EQ(trimmed(alts, count), (Names{"SIGXX", "SIGYY", "SIGZZ", "TAUXY", "END"}));
  EXPECT_TRUE(has(output(), "COMPONENT NO. (ICOMP) IS       30 . IT SHOULD BE IN THE REGION [1, 26]")) << output();

  // Output accumulates over the test, so the length so far marks where the text of the next call
  // starts.
  const std::size_t before = output().size();
  app::RTPNAV(40, 40, alts, count, deflt);
  EXPECT_EQ(trimmed(alts, count), (Names{"DISPLACEMENTS", "END"}));
  EXPECT_TRUE(has(output().substr(before), "FOR NODE       40, (RDSERIES REC. NO.       11).")) << output();
  EXPECT_TRUE(has(output().substr(before), "LEGAL VALUES ARE 1,2,"));
  app::CTPNAV(40, 1, 40, alts, count, deflt, status);
  EXPECT_EQ(trimmed(alts, count), (Names{"Z", "X", "END"}));

  // Nothing found: END alone.
  app::STRPAV(99, 40, alts, count, deflt);
  EXPECT_EQ(trimmed(alts, count), (Names{"END"}));
}

TEST_F(ResultLists, AFullListEndsWithOneReport) {
  // The limit counts END too: with 3 places, two of the four components fit and the last place is
  // END.
  app::CTYPAV(12, 3, 4, 3, alts, count, deflt, status);
  EXPECT_EQ(trimmed(alts, count), (Names{"SIGXX", "SIGYY", "END"}));
  const std::string said = output();
  EXPECT_TRUE(has(said, "NO. OF COMPONENTS:        3, FOUND ON THE SELEC.")) << said;
  // First and last occurrence agree, so the fourth component does not repeat the report given at
  // the third.
  EXPECT_EQ(said.find("NO. OF COMPONENTS:"), said.rfind("NO. OF COMPONENTS:"));
  app::STRPAV(12, 2, alts, count, deflt);
  EXPECT_EQ(trimmed(alts, count), (Names{"ST3", "END"}));
  EXPECT_TRUE(has(output(), "GREATER THAN        2, ONLY THE FIRST")) << output();
}

class ResponseLabels : public AppTest {};

// Both labels are padded to 72, while the lengths count the text without padding: 37 and 6 for the
// stress case. The number has eight places, so nine digits turn into asterisks. Component 0 and
// the pair 2, 7 give the general text in both labels.
TEST_F(ResponseLabels, TypeComponentAndLocation) {
  struct Case {
    int rtype, comp, number, point;
    std::string one, two;
  };
  const std::vector<Case> cases = {
      {6, 0, 5, 1, "Node or element response", "Node or element response"},
      {4, 1, 12, 3, "Stress SIGXX element 12 resultpoint 3", "STRESS"},
      {1, 4, 7, 0, "Displacement RX node 7", "DISPLACEMENT"},
      {6, 11, 123456789, 2, "Force MXY element ******** resultpoint 2", "FORCE"},
      {2, 7, 7, 0, "Node or element response", "Node or element response"},
  };
  for (const Case& c : cases) {
    rep::SeriesTitle labels;
    std::array<int, 2> lengths{};
    app::RSPLAB(c.rtype, c.comp, c.number, c.point, labels, lengths);
    EXPECT_EQ(labels[0], c.one + std::string(72 - c.one.size(), ' '));
    EXPECT_EQ(labels[1], c.two + std::string(72 - c.two.size(), ' '));
    EXPECT_EQ(lengths, (std::array<int, 2>{static_cast<int>(c.one.size()), static_cast<int>(c.two.size())}));
  }
}

}  // namespace
