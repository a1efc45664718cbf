/*
 * Checks card faces through whole card sprites, using English and Russian art that is loaded once
 * and shared by the suite. The tests switch the large index setting or call the sprite directly,
 * then compare layer texts, sizes and positions with figures multiplied by the UI scale. Where the
 * layout alone does not prove what is seen, a headless host draws the sprite and single pixels are
 * sampled. The last test gathers the card art on one sheet.
 */
#include "table/card_face.h"

#include <gtest/gtest.h>

#include "app/settings_store.h"
#include "engine2d/headless_host.h"
#include "table/card_sprite.h"
#include "table/test_art.h"
#include "testing/memory_key_value_store.h"

namespace vellisar {
namespace {

using testing::TestArt;

constexpr double kS = 1.5;  // a UI scale other than 1 shows what is scaled

class CardFaceTest : public ::testing::Test {
 protected:
  // The art is loaded once for the suite and not per test, so tests must treat it as read-only.
  static void SetUpTestSuite() {
    english_ = new TestArt(englishLocale(), 2);
    english_->loaded();
    russian_ = new TestArt(russianLocale(), 2);
    russian_->loaded();
  }
  static void TearDownTestSuite() {
    delete english_;
    delete russian_;
  }

  std::shared_ptr<CardSprite> sprite(Card card, const TestArt& art, double s = kS) {
    return std::make_shared<CardSprite>(card, art.store->faces(), art.store->atlas(), settings_, s);
  }

  static TestArt* english_;
  static TestArt* russian_;
  // The store must be declared before settings_, which is constructed from it; members are
  // initialized in declaration order.
  testing::MemoryKeyValueStore memory_;
  SettingsStore settings_{memory_};
};

TestArt* CardFaceTest::english_ = nullptr;
TestArt* CardFaceTest::russian_ = nullptr;

const Card kTenOfHearts{Suit::hearts, Rank::ten};

TEST_F(CardFaceTest, WithTheSettingOffOnlyTheFullFaceShows) {
  for (const auto* art : {english_, russian_}) {
    auto s = sprite(kTenOfHearts, *art);
    // Comparing surfaces shows which picture the layer holds, without drawing anything.
    EXPECT_EQ(s->facePicture().picture().surface(), art->store->faces()->find("10h")->surface());
    EXPECT_EQ(s->indexTextLayer().text(), "");
    EXPECT_EQ(s->indexPicture().size(), (Vec2{0, 0}));
    EXPECT_EQ(s->pip().size(), (Vec2{0, 0}));
    EXPECT_EQ(s->faceContainer().scale(), (Vec2{1, 1}));
    EXPECT_EQ(s->faceContainer().position(), (Vec2{0, 0}));
    // The face picture leaves a margin of 3 units on each side of a 90 by 135 card: 3 + 84 + 3 =
    // 90 and 3 + 129 + 3 = 135.
    EXPECT_EQ(s->facePicture().position(), (Vec2{3 * kS, 3 * kS}));
    EXPECT_EQ(s->facePicture().size(), (Vec2{84 * kS, 129 * kS}));
  }
}

TEST_F(CardFaceTest, EnglishLargeIndexIsTextSqueezedToItsColumn) {
  // The setting is switched on before any sprite exists, and refresh() is not called here, so a
  // new sprite has to pick up the current value by itself.
  settings_.setLargeCardIndex(true);
  struct Case {
    Card card;
    const char* text;
    Color color;
  };
  const Case cases[] = {
      {kTenOfHearts, "10", Color::rgb(0xF15858)},
      {{Suit::hearts, Rank::jack}, "J", Color::rgb(0xF15858)},
      {{Suit::diamonds, Rank::ace}, "A", Color::rgb(0xF15858)},
      {{Suit::spades, Rank::queen}, "Q", Color::rgb(0x010101)},
      {{Suit::clubs, Rank::nine}, "9", Color::rgb(0x010101)},
  };
  for (const auto& c : cases) {
    auto s = sprite(c.card, *english_);
    const std::string name = faceName(c.card);
    auto& text = s->indexTextLayer();
    EXPECT_EQ(text.text(), c.text) << name;
    EXPECT_EQ(text.style().color, c.color) << name;
    EXPECT_EQ(text.style().family, "Ropa");
    EXPECT_EQ(text.style().weight, 700);
    EXPECT_DOUBLE_EQ(text.style().fontSize, 29 * kS);
    EXPECT_EQ(text.position(), (Vec2{12.5 * kS, 5 * kS}));
    EXPECT_EQ(text.anchor(), Anchor::topCenter());
    // Squeezing only narrows. At scale 1.5 the column is 30 wide: a wider text is pressed to
    // exactly 30, while a narrower one keeps its measured width and is not stretched.
    if (text.measuredSize().x > 20 * kS) {
      EXPECT_DOUBLE_EQ(text.size().x, 20 * kS) << name;
    } else {
      EXPECT_DOUBLE_EQ(text.size().x, text.measuredSize().x) << name;
    }
    EXPECT_EQ(s->indexPicture().size(), (Vec2{0, 0})) << name;
    EXPECT_EQ(s->facePicture().picture().surface(),
              english_->store->faces()->find("bare_" + name)->surface());
    // The bare face shrinks by 16/21, about 0.7619048. This factor does not depend on the UI
    // scale, whereas the position below is multiplied by it.
    EXPECT_NEAR(s->faceContainer().scale().x, 0.7619048, 1e-7);
    EXPECT_EQ(s->faceContainer().position(), (Vec2{20.714286 * kS, 16.071429 * kS}));
    EXPECT_EQ(s->pip().size(), (Vec2{16 * kS, 16 * kS}));
    // The pip hangs below the text, so its y depends on the font's height: 7.5 for the top offset,
    // then the text height, then a gap of 3.
    EXPECT_DOUBLE_EQ(s->pip().position().y, 5 * kS + text.size().y + 2 * kS) << name;
  }
  // The ten's two digits are wider than the column at this size in any sans font.
  EXPECT_GT(sprite(kTenOfHearts, *english_)->indexTextLayer().measuredSize().x, 20 * kS);
}

TEST_F(CardFaceTest, RussianLargeIndexIsAPicture23High) {
  settings_.setLargeCardIndex(true);
  for (Suit suit : {Suit::spades, Suit::clubs, Suit::diamonds, Suit::hearts}) {
    for (Rank rank : {Rank::nine, Rank::jack, Rank::queen, Rank::king, Rank::ten, Rank::ace}) {
      auto s = sprite(Card{suit, rank}, *russian_);
      const std::string name = faceName(Card{suit, rank});
      const Picture* idx = russian_->store->faces()->find("idx_" + name);
      // A missing index picture has to end the test here, since idx is dereferenced below.
      ASSERT_NE(idx, nullptr);
      EXPECT_EQ(s->indexTextLayer().text(), "") << name;
      EXPECT_EQ(s->indexPicture().picture().surface(), idx->surface());
      EXPECT_DOUBLE_EQ(s->indexPicture().size().y, 23 * kS) << name;
      EXPECT_DOUBLE_EQ(s->indexPicture().size().x, 23 * kS * idx->width() / idx->height());
      // At scale 1.5 the index is 34.5 high, which puts the pip at 7.5 + 34.5 + 3 = 45 for every
      // rank and suit.
      EXPECT_DOUBLE_EQ(s->pip().position().y, 5 * kS + 23 * kS + 2 * kS) << name;
    }
  }
}

TEST_F(CardFaceTest, TogglingTheSettingRefreshesEveryFaceOnTheTable) {
  HeadlessHost host(400, 200, 2);
  auto& game = host.mount<Game>();
  auto& a = game.add(sprite(kTenOfHearts, *english_));
  auto& b = game.add(sprite(Card{Suit::clubs, Rank::king}, *english_));
  // The test keeps its own pointer to this sprite, so its layers can still be read after it has
  // left the game.
  auto gone = sprite(Card{Suit::spades, Rank::ace}, *english_);
  game.add(gone);
  gone->removeFromParent();  // left the table: no longer listens
  settings_.setLargeCardIndex(true);
  EXPECT_EQ(a.indexTextLayer().text(), "10");
  EXPECT_EQ(b.indexTextLayer().text(), "K");
  EXPECT_EQ(gone->indexTextLayer().text(), "");
  // Switching back must also clear what the large index drew, not just restore the full face.
  settings_.setLargeCardIndex(false);
  EXPECT_EQ(a.indexTextLayer().text(), "");
  EXPECT_EQ(a.pip().size(), (Vec2{0, 0}));
  // A freed sprite's face is no listener any more.
  gone.reset();
  // One more change after the sprite is freed makes the settings call their listeners again; a
  // registration left behind would reach into a destroyed face here.
  settings_.setLargeCardIndex(true);
  EXPECT_EQ(b.indexTextLayer().text(), "K");
}

TEST_F(CardFaceTest, CourtCardsShowTheirArtInTwoHalves) {
  for (Rank rank : {Rank::nine, Rank::jack, Rank::queen, Rank::king, Rank::ten, Rank::ace}) {
    auto s = sprite(Card{Suit::diamonds, rank}, *english_);
    const bool court = rank == Rank::jack || rank == Rank::queen || rank == Rank::king;
    // Both checks are fatal because the court halves are dereferenced below for jack, queen and
    // king, while the other ranks must have none.
    ASSERT_EQ(s->courtUpper() != nullptr, court) << faceName(s->card());
    ASSERT_EQ(s->courtLower() != nullptr, court);
    if (!court) continue;
    EXPECT_EQ(s->courtUpper()->position(), (Vec2{7 * kS, 6 * kS}));
    // The scale of -1 on both axes turns the lower half around its position, so it extends left
    // and up from (83, 129). With a size of 76 by 61 it covers x 7 to 83 and y 68 to 129, just
    // under the upper half, which covers y 6 to 67.
    EXPECT_EQ(s->courtLower()->position(), (Vec2{83 * kS, 129 * kS}));
    EXPECT_EQ(s->courtLower()->scale(), (Vec2{-1, -1}));
    EXPECT_EQ(s->courtUpper()->size(), (Vec2{76 * kS, 61 * kS}));
  }
  // Drawn, the figure's face shows through the court face in both halves, the lower one
  // turned: the head lies near the top and, mirrored, near the bottom.
  HeadlessHost host(90, 135, 2);
  auto& game = host.mount<Game>();
  // Scale 1 makes the card fill the 90 by 135 host, so sample points can be given in card units.
  game.add(sprite(Card{Suit::hearts, Rank::king}, *english_, 1));
  const auto shot = host.snapshot();
  auto skin = [](Rgba p) { return p.r > 200 && p.g > 160 && p.g < 230 && p.b > 130 && p.b < 200; };
  EXPECT_TRUE(skin(shot.at(45, 30)));
  // The mirror point of y = 30 on a card 135 high is 135 - 30 = 105. The middle, y = 67, lies
  // where the halves meet and must not show skin.
  EXPECT_TRUE(skin(shot.at(45, 105)));
  EXPECT_FALSE(skin(shot.at(45, 67)));
}

TEST_F(CardFaceTest, BackAndDimLayers) {
  HeadlessHost host(90, 135);
  auto& game = host.mount<Game>();
  auto& s = game.add(sprite(Card{Suit::hearts, Rank::nine}, *english_, 1));
  // This pixel is sampled before any change, so the later comparisons prove that hiding the back
  // and undimming restore the same face colour.
  const Rgba face = host.snapshot().at(45, 67);
  EXPECT_FALSE(s.backShown());
  EXPECT_EQ(s.backBase().opacity(), 0);
  s.setBackShown(true);
  EXPECT_EQ(s.backPattern().opacity(), 1);
  EXPECT_EQ(s.backBase().opacity(), 1);
  const Rgba back = host.snapshot().at(45, 100);
  EXPECT_GT(back.r, 2 * back.g);  // the dark red pattern
  s.setBackShown(false);
  EXPECT_EQ(host.snapshot().at(45, 67), face);
  s.setDimmed(true);
  EXPECT_TRUE(s.dimmed());
  // The side shadows are hidden while the card is dimmed and must return to 0.7 afterwards.
  EXPECT_EQ(s.leftShadow().opacity(), 0);
  EXPECT_EQ(s.rightShadow().opacity(), 0);
  const Rgba dim = host.snapshot().at(45, 67);
  // Black at opacity 0.502 leaves about 0.498 of the colour: a red of 200 becomes roughly 100. The
  // tolerance of 3 absorbs rounding and the integer division.
  EXPECT_NEAR(dim.r, face.r / 2, 3);
  s.setDimmed(false);
  EXPECT_DOUBLE_EQ(s.leftShadow().opacity(), 0.7);
  EXPECT_EQ(host.snapshot().at(45, 67), face);
  // The right strip is mirrored and reaches leftwards from x = 93.
  EXPECT_EQ(s.rightShadow().position(), (Vec2{93, 0}));
  EXPECT_EQ(s.rightShadow().scale(), (Vec2{-1, 1}));
}

TEST_F(CardFaceTest, ANewFaceSetReplacesThePicturesAndTheIndex) {
  settings_.setLargeCardIndex(true);
  auto s = sprite(Card{Suit::hearts, Rank::queen}, *english_);
  EXPECT_EQ(s->indexTextLayer().text(), "Q");
  // The body's surface is remembered before the swap, so the last check can tell that only the
  // face pictures were replaced.
  const auto body = s->body().picture().surface();
  s->replaceFacePictures(russian_->store->faces());
  // The swap alone shows the full face, even with the large index on. The index changes from text
  // to picture only with the refresh() that follows.
  EXPECT_EQ(s->facePicture().picture().surface(), russian_->store->faces()->find("12h")->surface());
  s->face().refresh();
  EXPECT_EQ(s->indexTextLayer().text(), "");
  EXPECT_DOUBLE_EQ(s->indexPicture().size().y, 23 * kS);
  EXPECT_EQ(s->body().picture().surface(), body);  // the body keeps its picture
}

// A sheet for people to look at: every kind of card picture at pixel ratio 2.
TEST_F(CardFaceTest, ContactSheet) {
  // A cell is a 90 wide card plus a gap of 6. Twelve cells and the margins give a width of 12 * 96
  // + 16 = 1168, and the height holds six rows: four of whole cards, one of bare faces and one of
  // small parts.
  constexpr double kCell = 96, kRow = 166, kTop = 22;
  HeadlessHost host(12 * kCell + 16, 6 * kRow + 24, 2);
  auto& game = host.mount<Game>();
  auto& felt = game.add(std::make_shared<RectangleComponent>(Color::rgb(0x0D7A3A)));
  felt.setSize(host.game().size());
  // The negative priority keeps the felt beneath the cards and captions, which have the default
  // one.
  felt.setPriority(-1);
  const Card row1[] = {
      {Suit::hearts, Rank::nine},  {Suit::hearts, Rank::ten},  {Suit::hearts, Rank::jack},
      {Suit::hearts, Rank::queen}, {Suit::hearts, Rank::king}, {Suit::hearts, Rank::ace},
      {Suit::spades, Rank::nine},  {Suit::spades, Rank::ten},  {Suit::spades, Rank::jack},
      {Suit::spades, Rank::queen}, {Suit::spades, Rank::king}, {Suit::spades, Rank::ace}};
  const Card row2[] = {
      {Suit::diamonds, Rank::nine},  {Suit::diamonds, Rank::ten},  {Suit::diamonds, Rank::jack},
      {Suit::diamonds, Rank::queen}, {Suit::diamonds, Rank::king}, {Suit::diamonds, Rank::ace},
      {Suit::clubs, Rank::nine},     {Suit::clubs, Rank::ten},     {Suit::clubs, Rank::jack},
      {Suit::clubs, Rank::queen},    {Suit::clubs, Rank::king},    {Suit::clubs, Rank::ace}};
  TextStyle label;
  label.family = "DejaVu Sans";
  label.fontSize = 12;
  label.color = Color::rgb(0xFFFFFF);
  int row = 0;
  // The lambdas capture row by reference, so a caption and the pictures under it share the current
  // row until it is incremented.
  auto caption = [&](const std::string& text) {
    auto& t = game.add(std::make_shared<TextComponent>(text, label));
    t.setPosition({8, row * kRow + 4});
  };
  auto cards = [&](const Card* list, const TestArt& art, bool large, const std::string& text) {
    caption(text);
    for (int i = 0; i < 12; ++i) {
      // The index state comes from a fixed function and there is no notifier, so rows with the
      // large index on and off can stand on the same sheet. Using settings_ would switch them all
      // together.
      auto s = std::make_shared<CardSprite>(
          list[i], art.store->faces(), art.store->atlas(), [large] { return large; }, nullptr, 1.0);
      s->setPosition({8 + i * kCell, row * kRow + kTop});
      game.add(std::move(s));
    }
    ++row;
  };
  cards(row1, *english_, false, "English, large index off");
  cards(row1, *english_, true, "English, large index on");
  cards(row2, *russian_, false, "Russian, large index off");
  cards(row2, *russian_, true, "Russian, large index on");
  auto picture = [&](const Picture& p, double x, Vec2 size) {
    auto& sp = game.add(std::make_shared<SpriteComponent>(p));
    sp.setPosition({8 + x, row * kRow + kTop});
    sp.setSize(size);
  };
  caption("Bare faces (English hearts, Russian clubs)");
  for (int i = 0; i < 6; ++i) {
    picture(*english_->store->faces()->find("bare_" + faceName(row1[i])), i * kCell, {84, 129});
    // The clubs are the second half of row2, hence the offset of 6 in both the list and the
    // column.
    picture(*russian_->store->faces()->find("bare_" + faceName(row2[i + 6])), (i + 6) * kCell,
            {84, 129});
  }
  ++row;
  caption("Pips, Russian indices, cover, back, court art, shadow, status icons");
  double x = 0;
  for (const char* pip : {"pip_s", "pip_c", "pip_d", "pip_h"}) {
    picture(*english_->store->faces()->find(pip), x, {24, 24});
    x += 30;
  }
  x = 0;
  for (const auto& name : {"idx_9h", "idx_10h", "idx_11h", "idx_12s", "idx_13s", "idx_14s"}) {
    const Picture& p = *russian_->store->faces()->find(name);
    auto& sp = game.add(std::make_shared<SpriteComponent>(p));
    // No size is set, so the indices appear at their pictures' own size, and the step to the next
    // one follows each picture's width. The offset of 34 places them 10 below the pips, which are
    // 24 high.
    sp.setPosition({8 + x, row * kRow + kTop + 34});
    x += p.width() + 6;
  }
  picture(*english_->store->faces()->find("cover"), 2 * kCell, {90, 135});
  picture(*english_->store->faces()->find("back"), 3 * kCell, {90, 135});
  picture(english_->store->atlas().at("12d"), 4 * kCell, {76, 61});
  picture(english_->store->atlas().at("13c"), 4 * kCell, {76, 61});
  game.children().back()->setPosition({8 + 5 * kCell, row * kRow + kTop});
  picture(english_->store->atlas().at("shadow"), 6 * kCell, {10, 135});
  // The icons start at 6.5 * 96 = 624, clear of the shadow strip, which begins at 576 and is 10
  // wide.
  x = 6.5 * kCell;
  for (const auto& [name, icon] : english_->store->statusIcons()) {
    picture(icon, x, {32, 32});
    x += 38;
  }
  host.runFrames();
  const auto shot = host.snapshot();
  // At pixel ratio 2 the sheet is 2 * 1168 = 2336 pixels wide.
  EXPECT_EQ(shot.picture().pixelWidth(), static_cast<int>(2 * (12 * kCell + 16)));
  // A card's white body over the felt.
  const Rgba body = shot.at(8 + 45, kTop + 130);
  EXPECT_GT(body.r, 240);
  EXPECT_GT(body.b, 240);
  shot.writePngIfAsked("card-art-contact-sheet-ratio2");
}

}  // namespace
}  // namespace vellisar
