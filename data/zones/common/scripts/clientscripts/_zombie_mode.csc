// The eye glow of zombie actors: nothing in the sample levels uses it.

zombie_eye_callback(localClientNum, hide)
{
	self.eyes_hidden = hide;
}
