// The main window: built from its stored description, it runs the start-up
// run while it is created and shows what the run wrote.
#pragma once

#include <string>

#include "sync/View.h"
#include "win32/ui/Form.h"

class TForm1 : public pinwell::ui::TForm, public pinwell::View {
 public:
  TForm1();

  pinwell::ui::TLabel Label1{*this, "Label1"};
  pinwell::ui::TLabel Label2{*this, "Label2"};
  pinwell::ui::TLabel Label3{*this, "Label3"};
  pinwell::ui::TLabel Label4{*this, "Label4"};
  pinwell::ui::TMemo Memo1{*this, "Memo1"};
  pinwell::ui::TButton Close{*this, "Close"};
  pinwell::ui::TTimer Timer1{*this, "Timer1"};

  void FormCreate(pinwell::ui::TObject* sender);
  bool VVCopyFile(const std::string& source, const std::string& destination);
  void Timer1Timer(pinwell::ui::TObject* sender);
  void CloseClick(pinwell::ui::TObject* sender);

  // pinwell::View: the status lines, the run log and the auto-close timer.
  void SetStatus(int line, const std::string& text) override;
  std::string Status(int line) const override;
  void AppendLog(const std::string& line) override;
  void ClearLog() override;
  void SetAutoClose(bool enabled) override;

 protected:
  pinwell::ui::TNotifyEvent MethodAddress(std::string_view name) override;

 private:
  pinwell::ui::TLabel& StatusLabel(int line);
  const pinwell::ui::TLabel& StatusLabel(int line) const;
};

extern TForm1* Form1;
