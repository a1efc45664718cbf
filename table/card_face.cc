/*
 * Turns a name such as "10h" into pictures and an index, laid out on layers handed in by the
 * caller. refresh() does the layout: it reads the setting, remembers the value in seen_, and shows
 * either the full face at its normal size or a shrunken bare one with an index and a pip.
 * Construction parses the name and registers a listener, but draws nothing.
 */
#include "table/card_face.h"

#include "base/errors.h"

namespace vellisar {

std::string indexText(int rankNumber) {
  switch (rankNumber) {
    case 11:
      return "J";
    case 12:
      return "Q";
    case 13:
      return "K";
    case 14:
      return "A";
  }
  return std::to_string(rankNumber);
}

CardFace::CardFace(std::string faceName, std::shared_ptr<const FaceSet> faces, Layers layers,
                   std::function<bool()> largeIndex, Notifier* settings, double uiScale)
    : name_(std::move(faceName)),
      faces_(std::move(faces)),
      layers_(layers),
      largeIndex_(std::move(largeIndex)),
      settings_(settings),
      scale_(uiScale) {
  // The last character is the suit and the rest is the rank, so "10h" gives 10 and 'h'; fewer than
  // two characters cannot hold both.
  if (name_.size() < 2) throw StateError("bad face name " + name_);
  rank_ = std::stoi(name_.substr(0, name_.size() - 1));
  suit_ = name_.back();
  if (settings_) {
    listener_ = settings_->addListener([this] {
      // Comparing with the value last drawn spares a redraw when an announcement leaves this
      // setting unchanged.
      if (largeIndex_() != seen_) refresh();
    });
  }
}

CardFace::~CardFace() { detach(); }

void CardFace::detach() {
  if (settings_ && listener_) settings_->removeListener(listener_);
  settings_ = nullptr;
  listener_ = 0;
}

void CardFace::useFaces(std::shared_ptr<const FaceSet> faces) {
  faces_ = std::move(faces);
  if (const Picture* p = faces_->find(name_)) layers_.picture->setPicture(*p);
}

void CardFace::refresh() {
  const double s = scale_;
  seen_ = largeIndex_();
  const Picture* plain = faces_->find(name_);
  const Picture* bare = faces_->find("bare_" + name_);
  const Picture* shown = seen_ && bare ? bare : plain;
  if (shown) layers_.picture->setPicture(*shown);
  if (!seen_) {
    layers_.container->setPosition({0, 0});
    layers_.container->setScale(1);
    layers_.indexText->setText("");
    layers_.indexPicture->setSize({0, 0});
    layers_.pip->setSize({0, 0});
    return;
  }
  layers_.container->setScale(16.0 / 21.0);
  layers_.container->setPosition({20.714286 * s, 16.071429 * s});
  const Vec2 indexAt{12.5 * s, 5 * s};
  double h = 0;
  if (const Picture* idx = faces_->find("idx_" + name_)) {
    // Text and picture index exclude each other: each branch empties the other's layer, which may
    // still be filled from an earlier face set.
    layers_.indexText->setText("");
    layers_.indexPicture->setPicture(*idx);
    const double ratio = idx->height() > 0 ? idx->width() / idx->height() : 0;
    layers_.indexPicture->setSize({23 * s * ratio, 23 * s});
    layers_.indexPicture->setPosition(indexAt);
    h = 23 * s;
  } else {
    layers_.indexPicture->setSize({0, 0});
    TextStyle style = layers_.indexText->style();
    style.fontSize = 29 * s;
    layers_.indexText->setStyle(style);
    layers_.indexText->setText(indexText(rank_));
    layers_.indexText->setSqueezeWidth(20 * s);
    layers_.indexText->setPosition(indexAt);
    h = layers_.indexText->size().y;
  }
  layers_.pip->setSize({16 * s, 16 * s});
  // With a picture index at scale 1 the pip's y is 5 + 23 + 2 = 30.
  layers_.pip->setPosition({12.5 * s, 5 * s + h + 2 * s});
}

}  // namespace vellisar
