// Message bit stream: byte-aligned values appended at the byte cursor and bit
// fields packed least significant bit first into a shared bit byte. A write
// that does not fit and a read past the end set `overflowed`; callers check
// it once the whole message is built or parsed. Included through net/net.h.
#pragma once

#include <stdint.h>

struct Msg;

// Opens received data for reading; the cursors are left as they are.
void MSG_InitReadOnly(Msg *msg, uint8_t *data, int length);
// Rewinds a message to its first byte and clears its overflow flag.
void MSG_BeginReading(Msg *msg);

// Bits 1..32: the low bits % 8 go into the bit byte, the rest as whole bytes.
// With fewer than 4 bytes left nothing is written, whatever the width.
void MSG_WriteBits(Msg *msg, int value, int bits);
void MSG_WriteBit0(Msg *msg);
void MSG_WriteBit1(Msg *msg);
void MSG_WriteByte(Msg *msg, int c);
void MSG_WriteShort(Msg *msg, int c);
void MSG_WriteLong(Msg *msg, int c);
void MSG_WriteData(Msg *msg, const void *data, int length);

// Bit fields read back unsigned; -1 (or all high bits set) past the end.
int MSG_ReadBits(Msg *msg, int bits);
int MSG_ReadBit(Msg *msg);
int MSG_ReadByte(Msg *msg);
int MSG_ReadShort(Msg *msg);
int MSG_ReadLong(Msg *msg);
// Past the end the destination is filled with 0xFF bytes.
void MSG_ReadData(Msg *msg, void *data, int length);
