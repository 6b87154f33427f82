// A model whose move of one entry is done but answered as failed, as a
// share's reply lost on its way back answers it (64, the network name is no
// longer available).
#pragma once

#include <string>

#include "support/WindowsModel.h"

namespace pinwell::testing {

class LostMoveReply : public model::WindowsModel {
 public:
  std::string name;  // the entry whose move is answered as failed, once
  bool MoveEntry(const std::string& source, const std::string& destination) override {
    const bool moved = WindowsModel::MoveEntry(source, destination);
    if (!moved || name.empty() || !source.ends_with("\\" + name)) return moved;
    name.clear();
    SetLastErrorForTest(win::kErrorNetNameDeleted);
    return false;
  }
};

}  // namespace pinwell::testing
