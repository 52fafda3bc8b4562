#include "graphics/surface_registry.h"

#include <algorithm>

void CSurfaceRegistry::Add(CDirectDrawSurface* surface) {
  if (surface != nullptr && !Contains(surface)) surfaces_.push_back(surface);
}

void CSurfaceRegistry::Remove(const CDirectDrawSurface* surface) {
  surfaces_.erase(std::remove(surfaces_.begin(), surfaces_.end(), surface), surfaces_.end());
}

bool CSurfaceRegistry::Contains(const CDirectDrawSurface* surface) const {
  return std::find(surfaces_.begin(), surfaces_.end(), surface) != surfaces_.end();
}

CSurfaceRegistry& SurfaceRegistry() {
  // Never destroyed, so that surfaces with static lifetime can still leave it at exit.
  static CSurfaceRegistry* registry = new CSurfaceRegistry;
  return *registry;
}
