// Construction of the in-memory Windows. Its parts are in the Model*.cpp
// files beside this one; ModelState.h says which holds what.
#include "support/ModelState.h"

namespace pinwell::model {

WindowsModel::WindowsModel() : impl_(std::make_unique<Impl>()) {
  AddDrive('C');
  impl_->current_user.name = "HKEY_CURRENT_USER";
  impl_->local_machine.name = "HKEY_LOCAL_MACHINE";
}

WindowsModel::~WindowsModel() = default;

}  // namespace pinwell::model
