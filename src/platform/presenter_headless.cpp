// The headless presenter backend: the frame stays in the presenter's memory, where tests and the headless
// runner read it; nothing is ever lost.

#include "platform/presenter_backend.h"

#include <memory>

namespace platform {
namespace {

class HeadlessPresenter final : public PresenterBackend {
 public:
  bool Open(WindowHandle, int, int) override { return true; }
  void Close() override {}
  void Upload(const Rect&, const uint32_t*, int) override {}
  void Present(int, int) override {}
  bool SetFullscreen(bool) override { return true; }
  int TakeLost() override { return 0; }
};

}  // namespace

std::unique_ptr<PresenterBackend> NewHeadlessPresenter() { return std::make_unique<HeadlessPresenter>(); }

}  // namespace platform
