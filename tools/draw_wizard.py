#!/usr/bin/env python3
# Run from res/: python3 ../tools/draw_wizard.py
# Draws the installer's welcome and finish page picture (164x314, as the wizard shows it):
# the icon's motif, three primes joined by their means, large on the icon's navy.
import math, struct
W, H = 164, 314
NAVY, CYAN, WHITE, YELLOW, BLACK = (0, 0, 128), (0, 255, 255), (255, 255, 255), (255, 255, 0), (0, 0, 0)
img = [[NAVY] * W for _ in range(H)]
def disc(cx, cy, r, c):
    for y in range(int(cy - r) - 1, int(cy + r) + 2):
        for x in range(int(cx - r) - 1, int(cx + r) + 2):
            if 0 <= x < W and 0 <= y < H and (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                img[y][x] = c
def line(x0, y0, x1, y1, c, w):
    vx, vy = x1 - x0, y1 - y0
    for y in range(H):
        for x in range(W):
            px, py = x + 0.5, y + 0.5
            t = max(0, min(1, ((px - x0) * vx + (py - y0) * vy) / (vx * vx + vy * vy)))
            if math.hypot(px - (x0 + t * vx), py - (y0 + t * vy)) <= w:
                img[y][x] = c
# The icon's 32-pixel drawing, scaled by 4 and centred in the upper part.
s, ox, oy = 4, 18, 40
A, B, C = (8, 23), (24, 23), (16, 8)
P = [(ox + s * x, oy + s * y) for x, y in (A, B, C)]
for p, q in ((P[0], P[1]), (P[1], P[2]), (P[0], P[2])):
    line(*p, *q, CYAN, 1.3 * s)
disc(ox + s * 16, oy + s * 18, 2.2 * s, WHITE)
for p in P:
    disc(*p, 4.6 * s, BLACK)
    disc(*p, 3.6 * s, YELLOW)
# BMP: 24 bits, rows bottom up, each padded to 4 bytes.
pad = (4 - W * 3 % 4) % 4
pixels = b''.join(bytes(v for x in range(W) for v in reversed(img[y][x])) + b'\0' * pad
                  for y in reversed(range(H)))
header = struct.pack('<2sIHHI', b'BM', 54 + len(pixels), 0, 0, 54)
info = struct.pack('<IiiHHIIiiII', 40, W, H, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
with open('wizard.bmp', 'wb') as f:
    f.write(header + info + pixels)
