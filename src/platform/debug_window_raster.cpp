// The software rasteriser of ImGui's draw data (the headless debug window, and the real one where no OpenGL 3
// context can be had).
//
// ImGui draws everything as triangles: solid shapes sample the atlas' white pixel, text samples the glyphs,
// anti-aliased edges fade their vertex alpha to 0. Each triangle is filled over the pixel centres inside it
// (a top-left rule gives a pixel on an edge shared by two triangles to exactly one of them, so the fringes
// are not blended twice), its uv and colour interpolated, the texel taken from the nearest texel, and the
// result blended over the picture with its alpha, as ImGui's own renderers set up their blending.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/debug_window.h"

namespace platform {
namespace {

struct Vertex {
  float x, y, u, v;
  float r, g, b, a;  // 0..1
};

Vertex Take(const ImDrawVert& d, float offset_x, float offset_y) {
  Vertex v;
  v.x = d.pos.x - offset_x;
  v.y = d.pos.y - offset_y;
  v.u = d.uv.x;
  v.v = d.uv.y;
  v.r = static_cast<float>((d.col >> IM_COL32_R_SHIFT) & 0xFF) / 255.0f;
  v.g = static_cast<float>((d.col >> IM_COL32_G_SHIFT) & 0xFF) / 255.0f;
  v.b = static_cast<float>((d.col >> IM_COL32_B_SHIFT) & 0xFF) / 255.0f;
  v.a = static_cast<float>((d.col >> IM_COL32_A_SHIFT) & 0xFF) / 255.0f;
  return v;
}

// The edge function of (a -> b) at p: positive on the left of the edge in screen coordinates (y down) when
// the triangle runs clockwise.
inline float Edge(float ax, float ay, float bx, float by, float px, float py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Whether pixels exactly on the edge (a -> b) belong to the triangle: its top edge or one of its left edges
// (for the orientation the triangle has once made positive).
inline bool TopLeft(float ax, float ay, float bx, float by) {
  float dx = bx - ax, dy = by - ay;
  return (dy == 0.0f && dx > 0.0f) || dy < 0.0f;
}

struct Clip {
  int x0, y0, x1, y1;
};

void FillTriangle(Vertex a, Vertex b, Vertex c, const DebugTexture* texture, const Clip& clip, DebugPicture* out) {
  float area = Edge(a.x, a.y, b.x, b.y, c.x, c.y);
  if (area == 0.0f || !std::isfinite(area)) return;
  if (area < 0.0f) {
    std::swap(b, c);
    area = -area;
  }
  float min_x = std::min({a.x, b.x, c.x}), max_x = std::max({a.x, b.x, c.x});
  float min_y = std::min({a.y, b.y, c.y}), max_y = std::max({a.y, b.y, c.y});
  int x0 = std::max(clip.x0, static_cast<int>(std::floor(min_x)));
  int x1 = std::min(clip.x1, static_cast<int>(std::ceil(max_x)));
  int y0 = std::max(clip.y0, static_cast<int>(std::floor(min_y)));
  int y1 = std::min(clip.y1, static_cast<int>(std::ceil(max_y)));
  if (x0 >= x1 || y0 >= y1) return;
  const bool tl0 = TopLeft(b.x, b.y, c.x, c.y), tl1 = TopLeft(c.x, c.y, a.x, a.y), tl2 = TopLeft(a.x, a.y, b.x, b.y);
  const float inv = 1.0f / area;
  // A triangle whose colour and uv are the same at its three corners (every solid shape) needs no
  // interpolation and samples one texel.
  const bool flat = a.r == b.r && a.r == c.r && a.g == b.g && a.g == c.g && a.b == b.b && a.b == c.b && a.a == b.a &&
                    a.a == c.a && a.u == b.u && a.u == c.u && a.v == b.v && a.v == c.v;
  auto texel = [texture](float u, float v) -> uint32_t {
    if (!texture || texture->width <= 0 || texture->height <= 0) return 0xFFFFFFFFu;
    int tx = std::clamp(static_cast<int>(u * static_cast<float>(texture->width)), 0, texture->width - 1);
    int ty = std::clamp(static_cast<int>(v * static_cast<float>(texture->height)), 0, texture->height - 1);
    return texture->pixels[static_cast<size_t>(ty) * static_cast<size_t>(texture->width) + static_cast<size_t>(tx)];
  };
  const uint32_t flat_texel = flat ? texel(a.u, a.v) : 0;
  for (int y = y0; y < y1; ++y) {
    const float py = static_cast<float>(y) + 0.5f;
    uint32_t* row = out->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out->width);
    for (int x = x0; x < x1; ++x) {
      const float px = static_cast<float>(x) + 0.5f;
      float w0 = Edge(b.x, b.y, c.x, c.y, px, py);
      float w1 = Edge(c.x, c.y, a.x, a.y, px, py);
      float w2 = Edge(a.x, a.y, b.x, b.y, px, py);
      if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f) continue;
      if ((w0 == 0.0f && !tl0) || (w1 == 0.0f && !tl1) || (w2 == 0.0f && !tl2)) continue;
      float r, g, bl, al;
      uint32_t t;
      if (flat) {
        r = a.r, g = a.g, bl = a.b, al = a.a;
        t = flat_texel;
      } else {
        w0 *= inv, w1 *= inv, w2 *= inv;
        r = a.r * w0 + b.r * w1 + c.r * w2;
        g = a.g * w0 + b.g * w1 + c.g * w2;
        bl = a.b * w0 + b.b * w1 + c.b * w2;
        al = a.a * w0 + b.a * w1 + c.a * w2;
        t = texel(a.u * w0 + b.u * w1 + c.u * w2, a.v * w0 + b.v * w1 + c.v * w2);
      }
      // Texel bytes B, G, R, A.
      float sr = r * static_cast<float>((t >> 16) & 0xFF);
      float sg = g * static_cast<float>((t >> 8) & 0xFF);
      float sb = bl * static_cast<float>(t & 0xFF);
      float sa = al * static_cast<float>(t >> 24) / 255.0f;
      if (sa <= 0.0f) continue;
      uint32_t d = row[x];
      float dr = static_cast<float>((d >> 16) & 0xFF), dg = static_cast<float>((d >> 8) & 0xFF),
            db = static_cast<float>(d & 0xFF);
      auto mix = [sa](float s, float dst) {
        return static_cast<uint32_t>(std::clamp(s * sa + dst * (1.0f - sa) + 0.5f, 0.0f, 255.0f));
      };
      row[x] = mix(sr, dr) << 16 | mix(sg, dg) << 8 | mix(sb, db);
    }
  }
}

}  // namespace

void RasteriseDrawData(const ImDrawData& data, DebugPicture* picture) {
  if (!data.Valid || picture->width <= 0 || picture->height <= 0) return;
  picture->pixels.resize(static_cast<size_t>(picture->width) * static_cast<size_t>(picture->height));
  const float ox = data.DisplayPos.x, oy = data.DisplayPos.y;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList* list = data.CmdLists[n];
    const ImDrawVert* vertices = list->VtxBuffer.Data;
    const ImDrawIdx* indices = list->IdxBuffer.Data;
    const int vertex_count = list->VtxBuffer.Size, index_count = list->IdxBuffer.Size;
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback) {
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      Clip clip;
      clip.x0 = std::max(0, static_cast<int>(std::floor(cmd.ClipRect.x - ox)));
      clip.y0 = std::max(0, static_cast<int>(std::floor(cmd.ClipRect.y - oy)));
      clip.x1 = std::min(picture->width, static_cast<int>(std::ceil(cmd.ClipRect.z - ox)));
      clip.y1 = std::min(picture->height, static_cast<int>(std::ceil(cmd.ClipRect.w - oy)));
      if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) continue;
      const auto* texture = static_cast<const DebugTexture*>(cmd.TextureId);
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        size_t at = cmd.IdxOffset + i;
        if (at + 2 >= static_cast<size_t>(index_count)) break;
        size_t ia = cmd.VtxOffset + indices[at], ib = cmd.VtxOffset + indices[at + 1],
               ic = cmd.VtxOffset + indices[at + 2];
        if (ia >= static_cast<size_t>(vertex_count) || ib >= static_cast<size_t>(vertex_count) ||
            ic >= static_cast<size_t>(vertex_count))
          continue;
        FillTriangle(Take(vertices[ia], ox, oy), Take(vertices[ib], ox, oy), Take(vertices[ic], ox, oy), texture, clip,
                     picture);
      }
    }
  }
}

}  // namespace platform
