// Shared by the animation scripts: which script an actor runs, the end of
// its work, and the wait of a script that runs until the code kills it (the
// code sends "killanimscript" to the old script before it starts another).

begin_script(name)
{
	self.a_script = name;
	self.a_script_start = true;
}

end_script()
{
	self.a_script_start = false;
}

// Until "killanimscript" ends the calling script.
hold()
{
	end_script();
	for (;;)
		wait 1;
}
