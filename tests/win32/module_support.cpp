#include "tests/win32/module_support.h"

// cdecl: CallMeasuringStack(fn, args, bytes, result). EBX, which the callee
// must preserve, holds the stack pointer expected after the call.
asm(R"(
  .text
  .globl _CallMeasuringStack
_CallMeasuringStack:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl %esp, %ebx
  movl 16(%ebp), %ecx
  subl %ecx, %esp
  movl %esp, %edi
  movl 12(%ebp), %esi
  cld
  rep movsb
  call *8(%ebp)
  movl 20(%ebp), %ecx
  movl %eax, (%ecx)
  movl %esp, %eax
  subl %ebx, %eax
  leal -12(%ebp), %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");
