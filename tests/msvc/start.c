/* Copyright (C) 2026 the errorlog authors. All rights reserved. See LICENSE. */
/* The start-up of a console program, in place of the one Microsoft's
 * libraries link in (not available here): the Universal CRT's own entry
 * points prepare the arguments and the environment, then main runs and its
 * result ends the process through exit, which flushes standard output.
 * The consumers make no use of static constructors or of the security
 * cookie (/GS-), which that start-up would also provide. */
int main(int argc, char** argv);
int* __cdecl __p___argc(void);
char*** __cdecl __p___argv(void);
int __cdecl _configure_narrow_argv(int mode);
int __cdecl _initialize_narrow_environment(void);
void __cdecl _set_app_type(int type);
void __cdecl exit(int status);

/* Marks a program that uses floating point; the compiler refers to it. */
int _fltused = 0x9875;

void __cdecl mainCRTStartup(void) {
  _set_app_type(1);          /* a console program */
  _configure_narrow_argv(1); /* arguments as given, wildcards not expanded */
  _initialize_narrow_environment();
  exit(main(*__p___argc(), *__p___argv()));
}
