#pragma once
// The process-wide list of every live surface (without duplicates, in the order they were registered), so
// that the display can rebuild them after a mode change. Surfaces register themselves when created or
// loaded and leave when released or destroyed. Main thread only.

#include <vector>

class CDirectDrawSurface;

class CSurfaceRegistry {
 public:
  // Adds the surface unless it is listed already.
  void Add(CDirectDrawSurface* surface);
  void Remove(const CDirectDrawSurface* surface);
  bool Contains(const CDirectDrawSurface* surface) const;
  int Count() const { return static_cast<int>(surfaces_.size()); }
  const std::vector<CDirectDrawSurface*>& Surfaces() const { return surfaces_; }
  // Forgets every surface (the surfaces themselves stay as they are).
  void Clear() { surfaces_.clear(); }

 private:
  std::vector<CDirectDrawSurface*> surfaces_;
};

CSurfaceRegistry& SurfaceRegistry();
