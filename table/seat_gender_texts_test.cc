// The panel and score-log texts that put a computer seat's name before a verb, built as those
// screens build them, for seats whose nicknames the seed draws: a Russian verb agrees with a
// feminine name, English has one form, and a name the table did not choose keeps the plain form.
// The presenter's banners, prompts and log lines have their table in table_presenter_test.cc.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings_store.h"
#include "l10n/app_strings.h"
#include "table/prompt_panel_models.h"
#include "table/score_log_texts.h"
#include "table/seat_gender_testing.h"
#include "table/seat_names.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

std::string filled(std::string pattern, const std::string& name) {
  const size_t at = pattern.find("{0}");
  if (at != std::string::npos) pattern.replace(at, 3, name);
  return pattern;
}

using Names = std::vector<std::string>;

// One text about seat 1 as a screen builds it from the seat names and genders.
struct TextCase {
  const char* what;
  std::function<std::string(const Names&, const SeatGenders&)> build;
  const char* english;
  const char* russianMasculine;
  const char* russianFeminine;
};

std::string roundHeadline(const Names& names, const SeatGenders& genders, bool distributed,
                          bool made) {
  RoundSummary s;
  s.declarerSeat = 1;
  s.contract = 120;
  s.distributed = distributed;
  s.madeContract = made;
  return roundOverModel(s, names, genders).headline;
}

std::string scoreLogLine(const Names& names, const SeatGenders& genders, bool distributed,
                         bool made) {
  HandRecord r;
  r.declarerSeat = 1;
  r.contract = 120;
  r.distributed = distributed;
  r.madeContract = made;
  r.scoresAfter = {0, 120, 0};
  return scoreLogOutcomeText(AppStrings::current(), r, names, genders);
}

const std::vector<TextCase>& textCases() {
  static const std::vector<TextCase> cases = {
      {"round over, given up",
       [](const Names& n, const SeatGenders& g) { return roundHeadline(n, g, true, false); },
       "{0} gave up the hand", "{0} расписал", "{0} расписала"},
      {"round over, made",
       [](const Names& n, const SeatGenders& g) { return roundHeadline(n, g, false, true); },
       "{0} made the contract", "{0} выполнил заказ", "{0} выполнила заказ"},
      {"round over, failed",
       [](const Names& n, const SeatGenders& g) { return roundHeadline(n, g, false, false); },
       "{0} fell short", "{0} не набрал заказ", "{0} не набрала заказ"},
      {"round over, the seat's note",
       [](const Names& n, const SeatGenders& g) {
         RoundSummary s;
         s.declarerSeat = 0;
         s.scoreEvents = {ScoreEvent::none, ScoreEvent::fellOffBarrel, ScoreEvent::none};
         return n[1] + " / " + roundOverModel(s, n, g).rows[1].note.value_or("");
       },
       "{0} / Knocked off the barrel", "{0} / Сброшен с бочки", "{0} / Сброшена с бочки"},
      {"score log, given up",
       [](const Names& n, const SeatGenders& g) { return scoreLogLine(n, g, true, false); },
       "{0} gave up on 120", "{0} расписался на 120", "{0} расписалась на 120"},
      {"score log, made",
       [](const Names& n, const SeatGenders& g) { return scoreLogLine(n, g, false, true); },
       "{0} made 120", "{0} взял 120", "{0} взяла 120"},
      {"score log, failed",
       [](const Names& n, const SeatGenders& g) { return scoreLogLine(n, g, false, false); },
       "{0} failed 120", "{0} не взял 120", "{0} не взяла 120"},
  };
  return cases;
}

class SeatGenderTextsTest : public ::testing::Test {
 protected:
  void TearDown() override { AppStrings::resetForTesting(); }
  void speak(bool russian) {
    settings_.setLanguage(russian ? AppLanguage::russian : AppLanguage::english);
    AppStrings::load(russian ? russianLocale() : englishLocale());
  }
  testing::MemoryKeyValueStore kv_;
  SettingsStore settings_{kv_};
};

// A name the table chose agrees with its gender; the same name typed by a person or sent by a
// server comes with none and keeps the plain forms.
TEST_F(SeatGenderTextsTest, VerbsAgreeWithTheDrawnNicknameInBothLanguages) {
  for (const testing::GenderSeatCase& seat : testing::genderSeatCases()) {
    speak(false);
    const std::optional<int64_t> seed = testing::seedDrawing(seat.english, settings_);
    ASSERT_TRUE(seed) << seat.english;
    const SeatGenders genders = seat.chosenByTheTable ? seatGendersForSeed(*seed) : SeatGenders{};
    for (bool russian : {false, true}) {
      speak(russian);
      const auto drawn = seatNamesForSeed(*seed, settings_);
      const Names names(drawn.begin(), drawn.end());
      for (const TextCase& c : textCases()) {
        const char* pattern = !russian                                 ? c.english
                              : seat.feminine && seat.chosenByTheTable ? c.russianFeminine
                                                                       : c.russianMasculine;
        EXPECT_EQ(c.build(names, genders), filled(pattern, names[1]))
            << c.what << ", " << seat.english << (russian ? ", Russian" : ", English")
            << (seat.chosenByTheTable ? "" : ", typed");
      }
    }
  }
}

}  // namespace
}  // namespace vellisar
