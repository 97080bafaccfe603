import struct, math
# samples: 62 records of shapes
def rec(pts): return struct.pack('<i', len(pts)) + b''.join(struct.pack('<ii', x, y) for x, y in pts)
def circle(n, r=120):
    return [(150+int(r*math.sin(2*math.pi*k/n)), 150+int(r*math.cos(2*math.pi*k/n))) for k in range(n)]
def vbar(n): return [(20+int(260*k/(n-1)), 150) for k in range(n)]
def hbar(n): return [(150, 20+int(260*k/(n-1))) for k in range(n)]
def cross(n): return vbar(n//2)+hbar(n-n//2)
shapes=[circle, vbar, hbar, cross]
out=b''
for c in range(62):
    out += rec(shapes[c%4](60+c))
open('fixture.pos','wb').write(out)
def img(f):
    b=bytearray(1800)
    for r in range(120):
        for c in range(120):
            if f(r,c): b[r*15+c//8] |= 0x80>>(c%8)
    return bytes(b)
ims = [img(lambda r,c: 20<=r<100 and 57<=c<63), img(lambda r,c: abs(math.hypot(r-60,c-60)-35)<3), img(lambda r,c: False), img(lambda r,c: 57<=r<63 and 20<=c<100)]
open('fixture.img','wb').write(b''.join(ims))
